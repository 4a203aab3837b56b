// What the recognizer listens for: the phrases of the active menus as words
// it can pronounce. Phrases are compared case-insensitively and digits are
// spoken as numbers. A word the dictionary lacks is sounded out from its
// letters; a phrase with a word that has none to sound out cannot be heard.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The spoken words of a phrase, lower case: "Volume 5!" -> {"volume", "five"}.
// Words that are not plain English letters are kept as written, lower case,
// so they show up as unknown.
std::vector<std::wstring> SpokenWords(const std::wstring& phrase);

// An integer in words: 42 -> "forty two"; leading zeros and very long numbers
// are read digit by digit.
std::wstring NumberWords(const std::wstring& digits);

// The word as the dictionary would spell it: lower case, letters with accents
// as their plain letter ("Zürich" -> "zurich"); "" when it has characters
// that are neither.
std::string Spelling(const std::wstring& word);

struct GrammarEntry {
    std::vector<std::string> words;  // as the dictionary spells them
    std::vector<size_t> phrases;     // indices of the phrases that sound so
};

struct UnheardPhrase {
    size_t phrase;
    std::vector<std::wstring> unknown;  // words with nothing to sound out; empty: no words at all
};

// A word the dictionary lacks, with the pronunciations made for it.
struct GivenPronunciation {
    std::wstring word;                // as the phrase writes it, lower case
    std::vector<std::string> phones;  // "Z AO R B L AE K S", one per pronunciation
};

struct Grammar {
    std::vector<GrammarEntry> entries;
    std::vector<UnheardPhrase> unheard;
    std::vector<GivenPronunciation> given;  // in the order the phrases first use them
};

// Builds the grammar of the given phrases. known says whether the dictionary
// has a word (by its spelling); sound gives the pronunciations made for a word
// it lacks, none when it cannot be sounded out. Phrases that sound the same
// share one entry.
Grammar BuildGrammar(
    const std::vector<std::wstring>& phrases, const std::function<bool(const std::string&)>& known,
    const std::function<std::vector<std::string>(const std::string&)>& sound = nullptr);

// The grammar in the JSGF form, for the dialog and for tests to read.
std::string GrammarText(const Grammar& grammar);
