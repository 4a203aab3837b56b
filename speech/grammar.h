// What the recognizer listens for: the phrases of the active menus as words
// it can pronounce. Phrases are compared case-insensitively, digits are spoken
// as numbers, and a phrase with a word the dictionary lacks cannot be heard.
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

struct GrammarEntry {
    std::vector<std::string> words;  // as the dictionary spells them
    std::vector<size_t> phrases;     // indices of the phrases that sound so
};

struct UnheardPhrase {
    size_t phrase;
    std::vector<std::wstring> unknown;  // words the dictionary lacks; empty: no words at all
};

struct Grammar {
    std::vector<GrammarEntry> entries;
    std::vector<UnheardPhrase> unheard;
};

// Builds the grammar of the given phrases; known says whether the dictionary
// has a word. Phrases that sound the same share one entry.
Grammar BuildGrammar(const std::vector<std::wstring>& phrases,
                     const std::function<bool(const std::string&)>& known);

// The grammar in the JSGF form, for the dialog and for tests to read.
std::string GrammarText(const Grammar& grammar);
