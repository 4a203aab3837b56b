// The service's voice menus and attributes, and the rule that decides which
// commands an utterance fires. Portable: the COM objects are thin skins over it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A phrase as the service compares it: runs of white space folded into one
// space, none at either end, lower case. Stops at a zero character.
std::wstring PhraseKey(const wchar_t* text, size_t length);

struct MenuCommand {
    uint32_t identifier = 0;
    std::wstring phrase;
    std::wstring key;
};

// Parses count command records laid end to end in size bytes: each a 40-byte
// header (size, flags, identifier, phrase offset, ...) followed by its
// zero-ended UTF-16 phrase. False if any record is malformed or has no words.
bool ParseCommandRecords(uint32_t count, const uint8_t* data, uint32_t size,
                         std::vector<MenuCommand>& out);

// What became of an utterance, for the sink and the parameters dialog.
enum class Outcome {
    Ran,             // commands fired
    NotACommand,     // no phrase of any menu
    BelowThreshold,  // a command's phrase, heard with too little confidence
    MenuInactive,    // a command's phrase, of menus that are not active
    Asleep,          // recognition is not enabled or not awake
};

struct MenuName {
    std::wstring application;
    std::wstring state;
};

// A command that an utterance fires.
struct Fired {
    uint32_t identifier;
    MenuName menu;
    std::wstring phrase;  // as registered
};

class CommandMenus {
public:
    bool enabled = false;
    bool awake = false;
    uint32_t threshold = 50;

    // Menus are numbered from 1 in the order they are made.
    int Create(const MenuName& name);
    void Remove(int menu);
    void SetActive(int menu, bool active);
    // Appends commands; returns the position of the first in the menu.
    size_t Add(int menu, std::vector<MenuCommand> commands);

    // The phrases to listen for: those of the active menus, in menu order.
    std::vector<std::wstring> ActivePhrases() const;
    // Whether the microphone is wanted: enabled, awake and some menu active.
    bool Listening() const;
    // Every phrase with whether its menu is active, for the parameters dialog.
    std::vector<std::pair<std::wstring, bool>> AllPhrases() const;

    // The commands fired by an utterance that sounds like any of keys
    // (phrase keys), heard with confidence; fired is filled only for Ran.
    Outcome Match(const std::vector<std::wstring>& keys, uint32_t confidence,
                  std::vector<Fired>& fired) const;

private:
    struct Menu {
        MenuName name;
        bool active = false;
        std::vector<MenuCommand> commands;
    };
    std::map<int, Menu> menus_;
    int last_ = 0;
};

// The label of an outcome in the parameters dialog's history.
const wchar_t* OutcomeText(Outcome outcome);

// The last utterances, newest first, for the parameters dialog.
struct HistoryEntry {
    std::wstring time;    // when it was heard, as the user reads a time
    std::wstring phrase;  // the phrase heard, or "(not a command)"
    uint32_t confidence = 0;
    Outcome outcome = Outcome::NotACommand;
};

class History {
public:
    static constexpr size_t Size = 20;
    void Add(HistoryEntry entry);
    const std::vector<HistoryEntry>& Entries() const { return entries_; }
    // One line of the dialog's list: time, phrase, confidence, outcome.
    static std::wstring Line(const HistoryEntry& entry);

private:
    std::vector<HistoryEntry> entries_;
};
