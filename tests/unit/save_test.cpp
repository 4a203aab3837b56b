// Saves against a registry that gives out part-way: at every moment the
// readers find the old store or the new one, whole, and a later save mends
// whatever the cut left.
#include "common/layout.h"
#include "common/memregistry.h"
#include "common/store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Commands = std::vector<StoredCommand>;

const Commands Old = {
    {true, "call mail", "Mail", {0x07}},
    {false, "open notes", "", {0x0B, 0x03, 'H', 'i', 0x00}},
    {true, "type date", "Today", {0x0B, 0x01, 'x', 0x00}},
    {true, "zzz", "Sleep a while", {}},
    {true, "zzz", "twice", {0x09, 0x01}},
};
const Commands New = {
    {true, "go home", "Home", {0x0C, 0x01}},
    {false, "write", "", {}},
};


bool Same(const Commands& a, const Commands& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].enabled != b[i].enabled || a[i].phrase != b[i].phrase ||
            a[i].description != b[i].description || a[i].code != b[i].code)
            return false;
    return true;
}

// What the engine loads for a list: the enabled commands' phrases and code.
bool EngineSees(Registry& reg, const Commands& commands)
{
    auto table = LoadEngineCommands(reg);
    if (table.size() != commands.size())
        return false;
    for (size_t i = 0; i < table.size(); i++) {
        const StoredCommand& c = commands[i];
        std::u16string phrase(c.phrase.begin(), c.phrase.end());
        if (table[i].enabled != c.enabled)
            return false;
        if (c.enabled && (!table[i].hasPhrase || table[i].phrase != phrase || table[i].code != c.code))
            return false;
    }
    return true;
}

// Both readers agree on one of the two lists, whole.
::testing::AssertionResult OldOrNew(MemRegistry& reg, const Commands& old, const Commands& now)
{
    auto stored = LoadStoredCommands(reg, UsEnglishLocale());
    bool isOld = Same(stored, old) && EngineSees(reg, old);
    bool isNew = Same(stored, now) && EngineSees(reg, now);
    if (!StoreExists(reg))
        return ::testing::AssertionFailure() << "no store";
    if (isOld || isNew)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the readers find " << stored.size()
                                         << " commands, neither the old nor the new list";
}

// Exactly the store of this list, and nothing else beside it.
void ExpectOnlyStoreOf(MemRegistry& reg, const Commands& commands)
{
    std::vector<std::string> names;
    for (auto& [name, value] : reg.Values(CommandsKeyPath))
        names.push_back(name);
    std::vector<std::string> expected = {"active", "count"};
    for (size_t i = 0; i < 3 * commands.size(); i++)
        expected.push_back(std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(Same(LoadStoredCommands(reg, UsEnglishLocale()), commands));
    EXPECT_FALSE(reg.KeyExists(NewCommandsKeyPath));
    EXPECT_EQ(reg.OpenKeys(), 0u);
    // The uninstaller's deletions, one call each, leave nothing.
    EXPECT_TRUE(reg.DeleteKey(CommandsKeyPath));
    EXPECT_TRUE(reg.DeleteKey(OptionsKeyPath));
    EXPECT_TRUE(reg.DeleteKey(ProductKeyPath));
}

MemRegistry WithStore(const Commands& commands)
{
    MemRegistry reg;
    reg.CloseKey(reg.CreateKey(OptionsKeyPath));
    WriteStore(reg, UsEnglishLocale(), commands);
    return reg;
}

size_t ChangesOfSave(const Commands& from, const Commands& to)
{
    MemRegistry reg = WithStore(from);
    size_t before = reg.Changes();
    WriteStore(reg, UsEnglishLocale(), to);
    return reg.Changes() - before;
}

TEST(SaveTest, CutShortAtAnyChangeLeavesOldOrNewStoreWhole)
{
    struct Case {
        const char* what;
        Commands from, to;
    };
    const Case cases[] = {
        {"five commands replaced by two", Old, New},
        {"two replaced by five", New, Old},
        {"the first save over an empty store", {}, New},
        {"every command deleted", Old, {}},
    };
    for (const Case& c : cases) {
        size_t total = ChangesOfSave(c.from, c.to);
        for (size_t cut = 0; cut < total; cut++) {
            SCOPED_TRACE(std::string(c.what) + ", cut after change " + std::to_string(cut));
            MemRegistry reg = WithStore(c.from);
            reg.afterChange = [&] { EXPECT_TRUE(OldOrNew(reg, c.from, c.to)); };
            reg.FailAfter(cut);
            EXPECT_THROW(WriteStore(reg, UsEnglishLocale(), c.to), RegistryError);
            reg.afterChange = nullptr;
            EXPECT_TRUE(OldOrNew(reg, c.from, c.to));

            // The next run of the configuration window saves what it found.
            reg.StopFailing();
            Commands found = LoadStoredCommands(reg, UsEnglishLocale());
            WriteStore(reg, UsEnglishLocale(), found);
            EXPECT_TRUE(Same(found, c.from) || Same(found, c.to));
            ExpectOnlyStoreOf(reg, found);
        }
    }
}

// A save that follows a cut one, itself watched at every change.
TEST(SaveTest, SaveAfterACutSaveKeepsAStoreWholeThroughout)
{
    size_t total = ChangesOfSave(Old, New);
    for (size_t cut = 0; cut < total; cut++) {
        SCOPED_TRACE("first save cut after change " + std::to_string(cut));
        MemRegistry reg = WithStore(Old);
        reg.FailAfter(cut);
        EXPECT_THROW(WriteStore(reg, UsEnglishLocale(), New), RegistryError);
        reg.StopFailing();
        Commands left = Same(LoadStoredCommands(reg, UsEnglishLocale()), Old) ? Old : New;
        const Commands later = {{true, "later", "", {0x07}}};
        reg.afterChange = [&] { EXPECT_TRUE(OldOrNew(reg, left, later)); };
        WriteStore(reg, UsEnglishLocale(), later);
        reg.afterChange = nullptr;
        ExpectOnlyStoreOf(reg, later);
    }
}

TEST(SaveTest, FailureNamesWhatFailedAndWhy)
{
    MemRegistry reg = WithStore(Old);
    reg.FailAfter(4);
    try {
        WriteStore(reg, UsEnglishLocale(), New);
        FAIL() << "the save reported success";
    } catch (const RegistryError& error) {
        std::string text = error.what();
        EXPECT_NE(text.find("Can't write the value"), std::string::npos) << text;
        EXPECT_NE(text.find(NewCommandsKeyPath), std::string::npos) << text;
        EXPECT_NE(text.find("The registry refused the change"), std::string::npos) << text;
    }
    EXPECT_TRUE(Same(LoadStoredCommands(reg, UsEnglishLocale()), Old));
}

TEST(SaveTest, LeftoverNewStores)
{
    struct Case {
        const char* what;
        bool withCount;        // a complete store, or one cut before its Count
        const Commands& found; // what the readers take
    };
    const Case cases[] = {
        {"complete: it is the newest save", true, New},
        {"cut before Count: only a leftover", false, Old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemRegistry reg = WithStore(Old);
        // A copy of what a save of New writes first, as a save cut short leaves it.
        MemRegistry source = WithStore(New);
        RegKey key = reg.CreateKey(NewCommandsKeyPath);
        for (auto& [name, value] : source.Values(CommandsKeyPath))
            if (c.withCount || name != "count")
                reg.SetValue(key, name, value.type, value.data.data(), uint32_t(value.data.size()));
        reg.CloseKey(key);

        EXPECT_TRUE(Same(LoadStoredCommands(reg, UsEnglishLocale()), c.found));
        EXPECT_TRUE(EngineSees(reg, c.found));
        WriteStore(reg, UsEnglishLocale(), c.found);
        ExpectOnlyStoreOf(reg, c.found);
    }
}

// Count present but values missing or extra: not a store a save completed.
TEST(SaveTest, NewStoreWithTheWrongNumberOfValuesIsNotTaken)
{
    MemRegistry reg = WithStore(Old);
    RegKey key = reg.CreateKey(NewCommandsKeyPath);
    uint32_t one = 1;
    reg.SetValue(key, "Count", RegDword, &one, 4);
    reg.SetValue(key, "Active", RegBinary, "\x01", 1);
    reg.SetValue(key, "0", RegBinary, "a\0\0\0", 4);
    reg.CloseKey(key);
    EXPECT_TRUE(Same(LoadStoredCommands(reg, UsEnglishLocale()), Old));
    WriteStore(reg, UsEnglishLocale(), New);
    ExpectOnlyStoreOf(reg, New);
}

TEST(SaveTest, FirstSaveCutShortLeavesNoStoreOrTheNewOne)
{
    MemRegistry counted;
    WriteStore(counted, UsEnglishLocale(), New);
    size_t total = counted.Changes();
    for (size_t cut = 0; cut < total; cut++) {
        SCOPED_TRACE("cut after change " + std::to_string(cut));
        MemRegistry reg;
        reg.FailAfter(cut);
        EXPECT_THROW(WriteStore(reg, UsEnglishLocale(), New), RegistryError);
        // The engine refuses to start without a store, and never starts on half of one.
        if (StoreExists(reg))
            EXPECT_TRUE(Same(LoadStoredCommands(reg, UsEnglishLocale()), New));
        else
            EXPECT_TRUE(LoadEngineCommands(reg).empty());
    }
}

}  // namespace
