// Pronunciations for words the dictionary lacks, made from their letters by
// the letter-to-sound rules of the CMU lexicon (flite's, built from Debian's
// source package). Phones are the model's: ARPAbet as the dictionary spells
// it, without stress.
#pragma once
#include <string>
#include <vector>

// Words longer than this are not sounded out: nobody says them as one word.
const size_t LongestSoundedWord = 40;

// The pronunciations of a word of letters a-z, lower case, perhaps with
// apostrophes: "zorblax" -> {"Z AO R B L AE K S"}. A word without vowels is
// spelled letter by letter, and a short one may be either. Empty when the
// word has other characters, no letters, or is longer than LongestSoundedWord.
std::vector<std::string> Pronounce(const std::string& word);
