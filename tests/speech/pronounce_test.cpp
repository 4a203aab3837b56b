// Pronunciations made from letters, for words the dictionary lacks.
#include "speech/pronounce.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

using Phones = std::vector<std::string>;

TEST(Pronounce, SoundsOutWordsInTheModelsPhones)
{
    struct Case {
        const char* word;
        Phones phones;
    } cases[] = {
        {"zorblax", {"Z AO R B L AE K S"}},  // x: two phones from one letter
        {"knight", {"N AY T"}},              // silent letters
        {"mozilla", {"M OW Z IH L AH"}},     // the reduced vowel as the model has it
        {"don't", {"D AA N T"}},             // apostrophes are not sounded
        {"vlc", {"V IY EH L S IY"}},         // no vowel: said letter by letter
        {"www", {"D AH B AH L Y UW D AH B AH L Y UW D AH B AH L Y UW"}},
        {"gif", {"G IH F", "JH IY AY EH F"}},  // short: a word or initials
        {"", {}},
        {"'", {}},
        {"Zorblax", {}},  // the grammar lowers words first
        {"mp3", {}},
        {"zürich", {}},
        {"two words", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Pronounce(c.word), c.phones);
    }
}

// A word run together from two the dictionary has may also be said as them,
// after its sounded-out pronunciation.
TEST(Pronounce, TwoWordsRunTogether)
{
    const Lexicon parts = {{"file", {"F AY L"}}, {"zilla", {"Z IH L AH"}},
                           {"fil", {"F IH L"}},  {"ezilla", {}},  // no pronunciation: no use
                           {"word", {"W ER D"}}, {"pad", {"P AA D", "P AE D"}}};
    struct Case {
        const char* word;
        Phones split;
    } cases[] = {
        {"filezilla", {"F AY L Z IH L AH"}},
        {"filepad", {"F AY L P AA D"}},  // the first of a part's pronunciations
        {"filezillapad", {}},            // two words only
        {"zillax", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Phones sounded = Pronounce(c.word);
        ASSERT_EQ(sounded.size(), 1u);
        Phones expected = sounded;
        expected.insert(expected.end(), c.split.begin(), c.split.end());
        EXPECT_EQ(Pronounce(c.word, parts), expected);
    }
    // Said as two words the same as sounded out: listed once.
    EXPECT_EQ(Pronounce("wordpad", {{"word", {"W ER D"}}, {"pad", {"P AE D"}}}),
              Phones{"W ER D P AE D"});
}

TEST(Pronounce, WordPartsAreBeginningsAndEndsOfThreeLetters)
{
    EXPECT_EQ(WordParts("wordpad"), (Phones{"wor", "dpad", "word", "pad"}));
    EXPECT_EQ(WordParts("don't go"), Phones{});
    EXPECT_EQ(WordParts("abcde"), Phones{});
    EXPECT_EQ(WordParts("abcdef"), (Phones{"abc", "def"}));
    EXPECT_EQ(WordParts(std::string(LongestSoundedWord + 1, 'a')), Phones{});
}

TEST(Pronounce, LongWordsAreNotSoundedOut)
{
    std::string word;
    for (size_t i = 0; i < LongestSoundedWord; i++)
        word += "ab"[i % 2];
    EXPECT_EQ(Pronounce(word).size(), 1u);
    EXPECT_TRUE(Pronounce(word + "a").empty());
    EXPECT_TRUE(Pronounce(std::string(100000, 'a')).empty());
}

// Over the dictionary's own words: only the model's phones come out, and most
// words sound as the dictionary says them.
TEST(Pronounce, AgreesWithTheDictionaryOnMostOfItsWords)
{
    static const std::set<std::string> modelPhones = {
        "AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH", "EH", "ER", "EY",
        "F",  "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M",  "N",  "NG", "OW", "OY",
        "P",  "R",  "S",  "SH", "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH"};
    std::ifstream dictionary(ORV_SPEECH_MODEL "/cmudict-en-us.dict");
    ASSERT_TRUE(dictionary.is_open());
    size_t words = 0, same = 0;
    std::string line;
    for (size_t n = 0; std::getline(dictionary, line); n++) {
        std::istringstream fields(line);
        std::string word, phone, said;
        fields >> word;
        // Every seventh plain word is enough to tell.
        if (n % 7 || word.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
            continue;
        while (fields >> phone)
            said += (said.empty() ? "" : " ") + phone;
        Phones made = Pronounce(word);
        if (made.empty() || word.size() <= 3)
            continue;
        for (const std::string& pronunciation : made) {
            std::istringstream each(pronunciation);
            while (each >> phone)
                ASSERT_TRUE(modelPhones.count(phone)) << word << ": " << pronunciation;
        }
        words++;
        same += made[0] == said;
    }
    ASSERT_GT(words, 10000u);
    EXPECT_GT(double(same) / double(words), 0.5) << same << " of " << words;
}

}  // namespace
