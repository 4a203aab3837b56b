#include "store.h"

#include "layout.h"

#include <algorithm>
#include <cstring>

namespace {

// What Count and Active say, bounded by what the key can really hold.
struct StoreHeader {
    uint32_t count = 0;   // names the numbered values
    uint32_t visit = 0;   // indices worth reading
    std::vector<uint8_t> active;
};

StoreHeader ReadHeader(Registry& reg, RegKey key)
{
    StoreHeader h;
    if (!ReadDword(reg, key, CountValue, h.count))
        return h;
    h.visit = std::min(h.count, reg.ValueCount(key));
    RegValue active;
    if (reg.QueryValue(key, ActiveValue, active))
        h.active = std::move(active.data);
    h.active.resize(h.visit, 0);
    return h;
}

std::string Name(uint64_t n) { return std::to_string(n); }

std::u16string PhraseText(const std::vector<uint8_t>& data)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

struct NamedValue {
    std::string name;
    uint32_t type;
    std::vector<uint8_t> data;
};

// A save's new store counts once it holds Count and exactly the values Count
// names: Count is written last, so a save cut short leaves it out.
bool IsComplete(Registry& reg, RegKey key, uint32_t& count)
{
    return ReadDword(reg, key, CountValue, count) &&
           reg.ValueCount(key) == 3 * uint64_t(count) + 2;
}

// The key the readers take the store from: the new store of a save under
// way once it is complete, else the Commands key.
RegKey OpenStore(Registry& reg)
{
    RegKey staged = reg.OpenKey(NewCommandsKeyPath);
    uint32_t count;
    if (staged && IsComplete(reg, staged, count))
        return staged;
    if (staged)
        reg.CloseKey(staged);
    return reg.OpenKey(CommandsKeyPath);
}

// The values of a complete new store, in the order they are written.
bool ReadStaged(Registry& reg, std::vector<NamedValue>& values)
{
    KeyHolder key(reg, reg.OpenKey(NewCommandsKeyPath));
    uint32_t count;
    if (!key || !IsComplete(reg, key.get(), count))
        return false;
    std::vector<std::string> names;
    for (uint64_t i = 0; i < 3 * uint64_t(count); i++)
        names.push_back(Name(i));
    names.push_back(ActiveValue);
    names.push_back(CountValue);
    for (const std::string& name : names) {
        RegValue v;
        if (!reg.QueryValue(key.get(), name, v))
            return false;
        values.push_back({name, v.type, std::move(v.data)});
    }
    return true;
}

// The key made afresh with exactly these values, in this order.
void WriteKey(Registry& reg, const std::string& path, const std::vector<NamedValue>& values)
{
    DeleteKeyOrThrow(reg, path);
    KeyHolder key(reg, CreateKeyOrThrow(reg, path));
    for (const NamedValue& v : values)
        SetValueOrThrow(reg, key.get(), path, v.name, v.type, v.data.data(),
                        uint32_t(v.data.size()));
}

// A save cut short after its new store was complete left that store as the
// one readers find; it becomes the Commands key before anything else changes.
// An incomplete one is only a leftover.
void FinishEarlierSave(Registry& reg)
{
    std::vector<NamedValue> staged;
    if (ReadStaged(reg, staged))
        WriteKey(reg, CommandsKeyPath, staged);
    DeleteKeyOrThrow(reg, NewCommandsKeyPath);
}

// The numbered values in list order, then Active, then Count.
std::vector<NamedValue> StoreValues(const Locale& locale, const std::vector<StoredCommand>& commands)
{
    uint32_t n = uint32_t(commands.size());
    std::vector<NamedValue> values;
    std::vector<uint8_t> active(n);
    for (uint32_t i = 0; i < n; i++) {
        const StoredCommand& c = commands[i];
        active[i] = c.enabled ? 1 : 0;
        std::vector<uint8_t> description(c.description.begin(), c.description.end());
        description.push_back(0);
        values.push_back({Name(i), RegBinary, PhraseValue(c.phrase, locale)});
        values.push_back({Name(n + i), RegBinary, c.code});
        values.push_back({Name(2 * uint64_t(n) + i), RegSz, std::move(description)});
    }
    values.push_back({ActiveValue, RegBinary, std::move(active)});
    std::vector<uint8_t> count(4);
    std::memcpy(count.data(), &n, 4);
    values.push_back({CountValue, RegDword, std::move(count)});
    return values;
}

}  // namespace

bool StoreExists(Registry& reg)
{
    KeyHolder key(reg, OpenStore(reg));
    return bool(key);
}

std::vector<EngineCommand> LoadEngineCommands(Registry& reg)
{
    KeyHolder key(reg, OpenStore(reg));
    if (!key)
        return {};
    StoreHeader h = ReadHeader(reg, key.get());
    std::vector<EngineCommand> table(h.visit);
    for (uint32_t i = 0; i < h.visit; i++) {
        if (!h.active[i])
            continue;
        EngineCommand& c = table[i];
        c.enabled = true;
        RegValue v;
        if (reg.QueryValue(key.get(), Name(i), v)) {
            c.hasPhrase = true;
            c.phrase = PhraseText(v.data);
        }
        if (reg.QueryValue(key.get(), Name(uint64_t(h.count) + i), v))
            c.code = std::move(v.data);
    }
    return table;
}

std::vector<StoredCommand> LoadStoredCommands(Registry& reg, const Locale& locale)
{
    KeyHolder key(reg, OpenStore(reg));
    if (!key)
        return {};
    StoreHeader h = ReadHeader(reg, key.get());
    std::vector<StoredCommand> commands(h.visit);
    for (uint32_t i = 0; i < h.visit; i++) {
        StoredCommand& c = commands[i];
        c.enabled = h.active[i] != 0;
        ReadText(reg, key.get(), Name(2 * uint64_t(h.count) + i), c.description);
        RegValue v;
        if (reg.QueryValue(key.get(), Name(i), v))
            c.phrase = locale.WideToAnsi(PhraseText(v.data));
        if (reg.QueryValue(key.get(), Name(uint64_t(h.count) + i), v))
            c.code = std::move(v.data);
    }
    return commands;
}

std::vector<uint8_t> PhraseValue(const std::string& phrase, const Locale& locale)
{
    std::u16string wide = locale.AnsiToWide(phrase);
    wide.resize(phrase.size() + 1, u'\0');  // shorter with a multi-byte code page
    std::vector<uint8_t> bytes;
    for (char16_t c : wide) {
        bytes.push_back(uint8_t(c & 0xFF));
        bytes.push_back(uint8_t(c >> 8));
    }
    return bytes;
}

void WriteStore(Registry& reg, const Locale& locale, const std::vector<StoredCommand>& commands)
{
    FinishEarlierSave(reg);
    std::vector<NamedValue> values = StoreValues(locale, commands);
    WriteKey(reg, NewCommandsKeyPath, values);  // from here on the readers take this one
    WriteKey(reg, CommandsKeyPath, values);
    DeleteKeyOrThrow(reg, NewCommandsKeyPath);
}
