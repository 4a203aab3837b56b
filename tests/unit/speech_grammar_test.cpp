// What the speech service listens for, built from the phrases of the menus.
#include "speech/grammar.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Words = std::vector<std::wstring>;

TEST(SpokenWords, PhrasesAsTheyAreSaid)
{
    struct Case {
        const wchar_t* phrase;
        Words words;
    } cases[] = {
        {L"Volume 5", {L"volume", L"five"}},
        {L"  go   HOME ", {L"go", L"home"}},
        {L"\"quoted\" words, and: punctuation!", {L"quoted", L"words", L"and", L"punctuation"}},
        {L"don't stop", {L"don't", L"stop"}},
        {L"'tis 'quoted'", {L"tis", L"quoted"}},
        {L"channel 42", {L"channel", L"forty", L"two"}},
        {L"track 13", {L"track", L"thirteen"}},
        {L"room 100", {L"room", L"one", L"hundred"}},
        {L"year 2024", {L"year", L"two", L"thousand", L"twenty", L"four"}},
        {L"f1", {L"f", L"one"}},
        {L"agent 007", {L"agent", L"zero", L"zero", L"seven"}},
        {L"0", {L"zero"}},
        {L"1000001", {L"one", L"million", L"one"}},
        {L"e-mail", {L"e", L"mail"}},
        {L"café au lait", {L"café", L"au", L"lait"}},
        {L"!!!", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.phrase)));
        EXPECT_EQ(SpokenWords(c.phrase), c.words);
    }
}

TEST(Grammar, SharesEntriesAndReportsUnknownWords)
{
    std::set<std::string> dictionary = {"volume", "five", "go", "home", "don't", "stop"};
    auto known = [&](const std::string& w) { return dictionary.count(w) > 0; };
    std::vector<std::wstring> phrases = {L"Volume 5", L"volume five", L"go home",
                                          L"go gnome", L"Don't \"stop\"", L"???", L"zürich go"};
    Grammar g = BuildGrammar(phrases, known);
    ASSERT_EQ(g.entries.size(), 3u);
    EXPECT_EQ(g.entries[0].words, (std::vector<std::string>{"volume", "five"}));
    EXPECT_EQ(g.entries[0].phrases, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(g.entries[2].words, (std::vector<std::string>{"don't", "stop"}));
    ASSERT_EQ(g.unheard.size(), 3u);
    EXPECT_EQ(g.unheard[0].phrase, 3u);
    EXPECT_EQ(g.unheard[0].unknown, Words{L"gnome"});
    EXPECT_EQ(g.unheard[1].phrase, 5u);
    EXPECT_TRUE(g.unheard[1].unknown.empty());
    EXPECT_EQ(g.unheard[2].unknown, Words{L"zürich"});
    EXPECT_EQ(GrammarText(g),
              "#JSGF V1.0;\ngrammar orvanta;\npublic <phrase> = ( volume five )\n"
              "    | ( go home )\n    | ( don't stop );\n");
}

TEST(Spelling, AsTheDictionaryWouldSpellIt)
{
    struct Case {
        const wchar_t* word;
        const char* spelling;
    } cases[] = {
        {L"volume", "volume"},
        {L"don't", "don't"},
        {L"Zürich", "zurich"},
        {L"CAFÉ", "cafe"},
        {L"straße", "strasse"},
        {L"æther", "aether"},
        {L"þorn", "thorn"},
        {L"señor", "senor"},
        {L"a×b", ""},
        {L"привет", ""},
        {L"日本", ""},
        {L"ŝ", ""},
        {L"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.word)));
        EXPECT_EQ(Spelling(c.word), c.spelling);
    }
}

// Words the dictionary lacks get the pronunciations made for them; those with
// nothing to sound out still keep their phrase from being heard.
TEST(Grammar, SoundsOutWordsTheDictionaryLacks)
{
    std::set<std::string> dictionary = {"open", "start", "calc", "five"};
    std::vector<std::string> asked;
    auto known = [&](const std::string& w) { return dictionary.count(w) > 0; };
    auto sound = [&](const std::string& w) {
        asked.push_back(w);
        if (w == "zorblax")
            return std::vector<std::string>{"Z AO R B L AE K S"};
        if (w == "vlc")
            return std::vector<std::string>{"V IY EH L S IY"};
        if (w == "zurich")
            return std::vector<std::string>{"Z UH R IH K"};
        return std::vector<std::string>{};
    };
    std::vector<std::wstring> phrases = {L"open zorblax", L"start VLC 5",   L"launch zorblax",
                                         L"open Zürich",  L"open 日本",     L"Zorblax",
                                         L"start calc",   L"open zzz qqq"};
    Grammar g = BuildGrammar(phrases, known, sound);
    // Each word the dictionary lacks is sounded out once, known ones never.
    EXPECT_EQ(asked, (std::vector<std::string>{"zorblax", "vlc", "launch", "zurich", "zzz", "qqq"}));
    ASSERT_EQ(g.given.size(), 3u);
    EXPECT_EQ(g.given[0].word, L"zorblax");
    EXPECT_EQ(g.given[0].phones, std::vector<std::string>{"Z AO R B L AE K S"});
    EXPECT_EQ(g.given[1].word, L"vlc");
    EXPECT_EQ(g.given[2].word, L"zürich");
    ASSERT_EQ(g.entries.size(), 5u);
    EXPECT_EQ(g.entries[0].words, (std::vector<std::string>{"open", "zorblax"}));
    EXPECT_EQ(g.entries[0].phrases, (std::vector<size_t>{0}));
    EXPECT_EQ(g.entries[1].words, (std::vector<std::string>{"start", "vlc", "five"}));
    EXPECT_EQ(g.entries[2].words, (std::vector<std::string>{"open", "zurich"}));
    EXPECT_EQ(g.entries[3].words, (std::vector<std::string>{"zorblax"}));
    EXPECT_EQ(g.entries[4].words, (std::vector<std::string>{"start", "calc"}));
    ASSERT_EQ(g.unheard.size(), 3u);
    EXPECT_EQ(g.unheard[0].phrase, 2u);
    EXPECT_EQ(g.unheard[0].unknown, Words{L"launch"});
    EXPECT_EQ(g.unheard[1].phrase, 4u);
    EXPECT_EQ(g.unheard[1].unknown, Words{L"日本"});
    EXPECT_EQ(g.unheard[2].phrase, 7u);
    EXPECT_EQ(g.unheard[2].unknown, (Words{L"zzz", L"qqq"}));
}

}  // namespace
