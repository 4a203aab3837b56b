// Pronunciations for words the dictionary lacks, made from their letters by
// the letter-to-sound rules of the CMU lexicon (flite's, built from Debian's
// source package). Phones are the model's: ARPAbet as the dictionary spells
// it, without stress.
#pragma once
#include <map>
#include <string>
#include <vector>

// Words longer than this are not sounded out: nobody says them as one word.
const size_t LongestSoundedWord = 40;

// The parts of a word that could be words of their own, to look up in the
// dictionary for Pronounce: its beginnings and ends of three letters or more.
std::vector<std::string> WordParts(const std::string& word);

// What the dictionary says of some words: their pronunciations.
using Lexicon = std::map<std::string, std::vector<std::string>>;

// The pronunciations of a word of letters a-z, lower case, perhaps with
// apostrophes: "zorblax" -> {"Z AO R B L AE K S"}. A word made of two the
// dictionary has (parts: what it says of WordParts) may also be said as them,
// "filezilla" as "file zilla". A word without vowels is spelled letter by
// letter, and a short one may be either. Empty when the word has other
// characters, no letters, or is longer than LongestSoundedWord.
std::vector<std::string> Pronounce(const std::string& word, const Lexicon& parts = {});
