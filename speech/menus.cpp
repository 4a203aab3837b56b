#include "speech/menus.h"

#include <algorithm>
#include <cstring>

static bool IsSpace(wchar_t c)
{
    return (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Lower case for the letters people type in phrases: Latin, Greek and
// Cyrillic. The same on every platform, so a typed phrase and a registered
// one always fold alike.
static wchar_t Lower(wchar_t c)
{
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return wchar_t(c + 0x20);
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
        c != 0x17F) {
        // Pairs: even upper, odd lower; from 0x139 to 0x148 and 0x179 on, odd upper.
        bool oddUpper = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        if ((c % 2 == 1) == oddUpper)
            return wchar_t(c + 1);
        return c;
    }
    if ((c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return wchar_t(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)
        return wchar_t(c + 0x50);
    return c;
}

std::wstring PhraseKey(const wchar_t* text, size_t length)
{
    std::wstring key;
    bool space = false;
    for (size_t i = 0; i < length && text[i]; i++) {
        if (IsSpace(text[i])) {
            space = !key.empty();
            continue;
        }
        if (space)
            key += L' ';
        space = false;
        key += Lower(text[i]);
    }
    return key;
}

static uint32_t ReadU32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Reads one record at data[offset]; advances offset past it.
static bool ParseRecord(const uint8_t* data, uint32_t size, uint32_t& offset,
                        MenuCommand& command)
{
    const uint32_t HeaderSize = 40;
    if (size - offset < HeaderSize)
        return false;
    const uint8_t* record = data + offset;
    uint32_t recordSize = ReadU32(record);
    uint32_t phraseOffset = ReadU32(record + 12);
    if (recordSize < HeaderSize || recordSize > size - offset)
        return false;
    if (phraseOffset < HeaderSize || phraseOffset >= recordSize)
        return false;
    // The phrase must end within the record.
    std::wstring phrase;
    for (uint32_t at = phraseOffset;; at += 2) {
        if (recordSize - at < 2)
            return false;
        wchar_t c = wchar_t(record[at] | record[at + 1] << 8);
        if (!c)
            break;
        phrase += c;
    }
    command.identifier = ReadU32(record + 8);
    command.key = PhraseKey(phrase.data(), phrase.size());
    command.phrase = std::move(phrase);
    offset += recordSize;
    return !command.key.empty();
}

bool ParseCommandRecords(uint32_t count, const uint8_t* data, uint32_t size,
                         std::vector<MenuCommand>& out)
{
    if (count && !data)
        return false;
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; i++) {
        MenuCommand command;
        if (!ParseRecord(data, size, offset, command))
            return false;
        out.push_back(std::move(command));
    }
    return true;
}

int CommandMenus::Create(const MenuName& name)
{
    menus_[++last_].name = name;
    return last_;
}

void CommandMenus::Remove(int menu)
{
    menus_.erase(menu);
}

void CommandMenus::SetActive(int menu, bool active)
{
    auto it = menus_.find(menu);
    if (it != menus_.end())
        it->second.active = active;
}

size_t CommandMenus::Add(int menu, std::vector<MenuCommand> commands)
{
    auto it = menus_.find(menu);
    if (it == menus_.end())
        return 0;
    std::vector<MenuCommand>& list = it->second.commands;
    size_t first = list.size();
    list.reserve(first + commands.size());
    for (MenuCommand& command : commands)
        list.push_back(std::move(command));
    return first;
}

std::vector<std::wstring> CommandMenus::ActivePhrases() const
{
    std::vector<std::wstring> phrases;
    for (const auto& entry : menus_)
        if (entry.second.active)
            for (const MenuCommand& command : entry.second.commands)
                phrases.push_back(command.phrase);
    return phrases;
}

bool CommandMenus::Listening() const
{
    if (!enabled || !awake)
        return false;
    return std::any_of(menus_.begin(), menus_.end(),
                       [](const auto& entry) { return entry.second.active; });
}

std::vector<std::pair<std::wstring, bool>> CommandMenus::AllPhrases() const
{
    std::vector<std::pair<std::wstring, bool>> phrases;
    for (const auto& entry : menus_)
        for (const MenuCommand& command : entry.second.commands)
            phrases.emplace_back(command.phrase, entry.second.active);
    return phrases;
}

Outcome CommandMenus::Match(const std::vector<std::wstring>& keys, uint32_t confidence,
                            std::vector<Fired>& fired) const
{
    if (!enabled || !awake)
        return Outcome::Asleep;
    bool known = false, active = false;
    std::vector<Fired> found;
    for (const auto& entry : menus_)
        for (const MenuCommand& command : entry.second.commands) {
            if (std::find(keys.begin(), keys.end(), command.key) == keys.end())
                continue;
            known = true;
            if (!entry.second.active)
                continue;
            active = true;
            found.push_back({command.identifier, entry.second.name, command.phrase});
        }
    if (!known)
        return Outcome::NotACommand;
    if (!active)
        return Outcome::MenuInactive;
    if (confidence < threshold)
        return Outcome::BelowThreshold;
    fired = std::move(found);
    return Outcome::Ran;
}

const wchar_t* OutcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Ran: return L"ran";
    case Outcome::NotACommand: return L"not a command";
    case Outcome::BelowThreshold: return L"below the threshold";
    case Outcome::MenuInactive: return L"menu inactive";
    case Outcome::Asleep: return L"asleep";
    }
    return L"";
}

void History::Add(HistoryEntry entry)
{
    entries_.insert(entries_.begin(), std::move(entry));
    if (entries_.size() > Size)
        entries_.pop_back();
}

std::wstring History::Line(const HistoryEntry& entry)
{
    return entry.time + L"  " + entry.phrase + L"  (" + std::to_wstring(entry.confidence) +
           L")  " + OutcomeText(entry.outcome);
}
