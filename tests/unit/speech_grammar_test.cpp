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

}  // namespace
