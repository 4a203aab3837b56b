#include "speech/pronounce.h"

#include <algorithm>

// The rules as flite's cmulex compiles them: per letter a decision tree of
// 6-byte nodes (feature, value, next if equal, next if not, little-endian);
// a leaf (feature 255) names a phone of the table, "epsilon" for none and
// "k-s" for two.
extern "C" const unsigned char cmu_lts_model[];
extern "C" const unsigned short cmu_lts_letter_index[];
extern "C" const char* const cmu_lts_phone_table[];

static const unsigned char Leaf = 255;
static const int Context = 4;  // letters each side the rules look at

// The names of the letters, for words that are said letter by letter.
static const char* const LetterNames[26] = {
    "EY", "B IY", "S IY", "D IY", "IY", "EH F", "JH IY", "EY CH", "AY", "JH EY",
    "K EY", "EH L", "EH M", "EH N", "OW", "P IY", "K Y UW", "AA R", "EH S", "T IY",
    "Y UW", "V IY", "D AH B AH L Y UW", "EH K S", "W AY", "Z IY"};

// The phone index the rules give the letter at pos of the padded word.
static int PredictPhone(const std::string& padded, size_t pos)
{
    // Features 0-3 are the letters before, 4-7 those after, 8 the part of
    // speech, which the rules are never given.
    unsigned char features[2 * Context + 1] = {};
    for (int i = 0; i < Context; i++) {
        features[i] = static_cast<unsigned char>(padded[pos - Context + i]);
        features[Context + i] = static_cast<unsigned char>(padded[pos + 1 + i]);
    }
    size_t node = cmu_lts_letter_index[padded[pos] - 'a'];
    while (true) {
        const unsigned char* rule = cmu_lts_model + node * 6;
        if (rule[0] == Leaf)
            return rule[1];
        bool equal = rule[0] < sizeof features && features[rule[0]] == rule[1];
        node = equal ? rule[2] | rule[3] << 8 : rule[4] | rule[5] << 8;
    }
}

// The phone as the model names it: "ax0" -> "AH", "y-uw1" -> "Y UW".
static std::string ModelPhones(const char* rulePhone)
{
    std::string out;
    for (const char* c = rulePhone; *c; c++) {
        if (*c == '-')
            out += ' ';
        else if (*c >= 'a' && *c <= 'z')
            out += char(*c - 'a' + 'A');
    }
    // The model has no reduced vowel of its own; the dictionary writes it AH.
    for (size_t at; (at = out.find("AX")) != std::string::npos;)
        out.replace(at, 2, "AH");
    return out;
}

static std::string SoundedOut(const std::string& letters)
{
    // Padded as the rules were trained: "000#word#000".
    std::string padded = std::string(Context - 1, '0') + '#' + letters + '#' +
                         std::string(Context - 1, '0');
    std::string phones;
    for (size_t pos = Context; pos < Context + letters.size(); pos++) {
        int phone = PredictPhone(padded, pos);
        if (phone == 0)  // epsilon: the letter is silent
            continue;
        std::string model = ModelPhones(cmu_lts_phone_table[phone]);
        if (!model.empty())
            phones += (phones.empty() ? "" : " ") + model;
    }
    return phones;
}

static std::string Spelled(const std::string& letters)
{
    std::string phones;
    for (char c : letters)
        phones += (phones.empty() ? "" : " ") + std::string(LetterNames[c - 'a']);
    return phones;
}

// Letters with the apostrophes left out; "" when there are other characters.
static std::string Letters(const std::string& word)
{
    std::string letters;
    for (char c : word) {
        if (c >= 'a' && c <= 'z')
            letters += c;
        else if (c != '\'')
            return "";
    }
    return letters;
}

static const size_t ShortestPart = 3;

std::vector<std::string> WordParts(const std::string& word)
{
    std::vector<std::string> parts;
    std::string letters = Letters(word);
    if (letters.size() > LongestSoundedWord)
        return parts;
    for (size_t at = ShortestPart; at + ShortestPart <= letters.size(); at++) {
        parts.push_back(letters.substr(0, at));
        parts.push_back(letters.substr(at));
    }
    return parts;
}

std::vector<std::string> Pronounce(const std::string& word, const Lexicon& parts)
{
    std::string letters = Letters(word);
    if (letters.empty() || letters.size() > LongestSoundedWord)
        return {};
    if (letters.find_first_of("aeiouy") == std::string::npos)
        return {Spelled(letters)};
    std::vector<std::string> found;
    auto add = [&](const std::string& phones) {
        if (!phones.empty() && std::find(found.begin(), found.end(), phones) == found.end())
            found.push_back(phones);
    };
    add(SoundedOut(letters));
    // Names are often two words run together: "wordpad", "virtualbox".
    for (size_t at = ShortestPart; at + ShortestPart <= letters.size(); at++) {
        auto first = parts.find(letters.substr(0, at));
        auto second = parts.find(letters.substr(at));
        if (first != parts.end() && second != parts.end() && !first->second.empty() &&
            !second->second.empty())
            add(first->second[0] + " " + second->second[0]);
    }
    // Short words the dictionary lacks are mostly initials: "vlc", "aol".
    if (letters.size() <= 3)
        add(Spelled(letters));
    return found;
}
