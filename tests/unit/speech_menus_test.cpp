// The service's menus, the rule that matches an utterance to commands, the
// command records it is handed, and the decode thread's line of jobs.
#include <gtest/gtest.h>

#include <thread>

#include "speech/jobs.h"
#include "speech/menus.h"

namespace {

// One command record as a client lays it out: 40-byte header, UTF-16 phrase.
std::vector<uint8_t> Record(uint32_t identifier, const std::u16string& phrase)
{
    std::vector<uint8_t> record(40, 0);
    for (char16_t c : phrase) {
        record.push_back(uint8_t(c));
        record.push_back(uint8_t(c >> 8));
    }
    record.push_back(0);
    record.push_back(0);
    record.resize((record.size() + 3) & ~size_t(3), 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            record[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, uint32_t(record.size()));
    put(8, identifier);
    put(12, 40);
    return record;
}

TEST(PhraseKey, FoldsSpaceAndCaseAlikeEverywhere)
{
    const struct {
        std::wstring text, key;
    } cases[] = {
        {L"  Open   NOTEPAD ", L"open notepad"},
        {L"open\tthe\u00A0file", L"open the file"},
        {L"\u00C9CRIRE \u0152UVRE", L"\u00E9crire \u0153uvre"},
        {L"\u0178\u0141\u017D", L"\u00FF\u0142\u017E"},
        {L"\u041E\u0422\u041A\u0420\u042B\u0422\u042C \u0401\u0416", L"\u043E\u0442\u043A\u0440\u044B\u0442\u044C \u0451\u0436"},
        {L"\u0391\u039D\u039F\u0399\u039E\u0395", L"\u03B1\u03BD\u03BF\u03B9\u03BE\u03B5"},
        {std::wstring(L"stop\0here", 9), L"stop"},
        {L" \t ", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.key, PhraseKey(c.text.data(), c.text.size())) << std::string(c.text.begin(), c.text.end());
}

TEST(CommandRecords, WellFormedRecordsParseAndBadOnesAreRefused)
{
    std::vector<uint8_t> two = Record(7, u"Open Notepad");
    std::vector<uint8_t> second = Record(9, u"close  it");
    two.insert(two.end(), second.begin(), second.end());
    std::vector<MenuCommand> out;
    ASSERT_TRUE(ParseCommandRecords(2, two.data(), uint32_t(two.size()), out));
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(7u, out[0].identifier);
    EXPECT_EQ(L"Open Notepad", out[0].phrase);
    EXPECT_EQ(L"open notepad", out[0].key);
    EXPECT_EQ(L"close it", out[1].key);

    auto with = [](std::vector<uint8_t> r, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            r[at + i] = uint8_t(v >> (8 * i));
        return r;
    };
    std::vector<uint8_t> good = Record(1, u"go");
    std::vector<uint8_t> unended = good;
    unended[40 + 4] = 'x';  // the zero after "go" overwritten
    unended[40 + 6] = 'y';
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t count;
    } bad[] = {
        {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 39), 1},
        {"size below the header", with(good, 0, 39), 1},
        {"size past the data", with(good, 0, uint32_t(good.size() + 4)), 1},
        {"phrase inside the header", with(good, 12, 36), 1},
        {"phrase past the record", with(good, 12, uint32_t(good.size())), 1},
        {"phrase not ended", unended, 1},
        {"no words", Record(1, u"   "), 1},
        {"more records than data", good, 2},
        {"huge size", with(good, 0, 0xFFFFFFFF), 1},
        {"huge phrase offset", with(good, 12, 0xFFFFFFF0), 1},
    };
    for (const auto& c : bad) {
        std::vector<MenuCommand> none;
        EXPECT_FALSE(ParseCommandRecords(c.count, c.bytes.data(), uint32_t(c.bytes.size()), none))
            << c.name;
    }
    EXPECT_FALSE(ParseCommandRecords(1, nullptr, 0, out));
    EXPECT_TRUE(ParseCommandRecords(0, nullptr, 0, out));
}

// Two menus of one application, as the engine and a second client would make.
class MatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = menus.Create({L"Orvanta", L"Main"});
        other = menus.Create({L"Orvanta", L"Other"});
        menus.Add(main, {{1, L"Open Notepad", L"open notepad"}, {2, L"volume 5", L"volume 5"}});
        menus.Add(other, {{1, L"open notepad", L"open notepad"}, {3, L"close", L"close"}});
        menus.SetActive(main, true);
        menus.enabled = menus.awake = true;
    }
    Outcome Match(std::vector<std::wstring> keys, uint32_t confidence)
    {
        fired.clear();
        return menus.Match(keys, confidence, fired);
    }
    CommandMenus menus;
    int main = 0, other = 0;
    std::vector<Fired> fired;
};

TEST_F(MatchTest, OutcomeFollowsAttributesMenusAndThreshold)
{
    EXPECT_EQ(Outcome::Ran, Match({L"open notepad"}, 50));
    ASSERT_EQ(1u, fired.size());
    EXPECT_EQ(1u, fired[0].identifier);
    EXPECT_EQ(L"Main", fired[0].menu.state);
    EXPECT_EQ(L"Open Notepad", fired[0].phrase);

    EXPECT_EQ(Outcome::BelowThreshold, Match({L"open notepad"}, 49));
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(Outcome::MenuInactive, Match({L"close"}, 100));
    EXPECT_EQ(Outcome::NotACommand, Match({L"open the door"}, 100));
    EXPECT_EQ(Outcome::NotACommand, Match({}, 100));
    // Phrases that sound alike: any of them may be the command.
    EXPECT_EQ(Outcome::Ran, Match({L"volume five", L"volume 5"}, 80));
    EXPECT_EQ(2u, fired[0].identifier);

    menus.SetActive(other, true);
    EXPECT_EQ(Outcome::Ran, Match({L"open notepad"}, 50));
    EXPECT_EQ(2u, fired.size());

    menus.awake = false;
    EXPECT_EQ(Outcome::Asleep, Match({L"open notepad"}, 100));
    EXPECT_FALSE(menus.Listening());
    menus.awake = true;
    menus.threshold = 0;
    EXPECT_EQ(Outcome::Ran, Match({L"close"}, 0));
    menus.Remove(other);
    EXPECT_EQ(Outcome::NotACommand, Match({L"close"}, 100));
}

TEST_F(MatchTest, ListeningWantsAnActiveMenuWhileEnabledAndAwake)
{
    EXPECT_EQ((std::vector<std::wstring>{L"Open Notepad", L"volume 5"}), menus.ActivePhrases());
    EXPECT_TRUE(menus.Listening());
    menus.SetActive(main, false);
    EXPECT_FALSE(menus.Listening());
    EXPECT_TRUE(menus.ActivePhrases().empty());
    EXPECT_EQ(4u, menus.AllPhrases().size());
    EXPECT_EQ(2u, menus.Add(main, {{4, L"four", L"four"}}));
    EXPECT_EQ(0u, menus.Add(12345, {{4, L"four", L"four"}}));  // no such menu
}

TEST(History, KeepsTheNewestTwentyNewestFirst)
{
    History history;
    for (uint32_t i = 0; i < 25; i++)
        history.Add({L"12:00:00", L"phrase " + std::to_wstring(i), i, Outcome::BelowThreshold});
    ASSERT_EQ(History::Size, history.Entries().size());
    EXPECT_EQ(L"phrase 24", history.Entries().front().phrase);
    EXPECT_EQ(L"phrase 5", history.Entries().back().phrase);
    EXPECT_EQ(L"12:00:00  phrase 24  (24)  below the threshold",
              History::Line(history.Entries().front()));
}

Job Utterance(int16_t mark)
{
    Job job;
    job.audio = {mark};
    return job;
}

TEST(JobQueue, PhrasesAreAskedOnceAndOnlyTheNewestWait)
{
    JobQueue queue;
    queue.SetPhrases({L"a"});
    queue.Push(Utterance(1));
    queue.SetPhrases({L"b"});  // replaces the waiting list in its place
    queue.SetPhrases({L"b"});  // the same again: nothing
    Job job;
    ASSERT_TRUE(queue.Pop(job));
    EXPECT_EQ(Job::Phrases, job.kind);
    EXPECT_EQ(std::vector<std::wstring>{L"b"}, job.phrases);
    ASSERT_TRUE(queue.Pop(job));
    EXPECT_EQ(Job::Utterance, job.kind);
    queue.SetPhrases({L"b"});  // decoded already: still nothing to do
    queue.Push(Utterance(2));
    ASSERT_TRUE(queue.Pop(job));
    EXPECT_EQ(2, job.audio[0]);
}

TEST(JobQueue, OldUtterancesGiveWayButRecordingsNever)
{
    JobQueue queue;
    Job recording;
    recording.kind = Job::Recording;
    recording.reply = 42;
    queue.Push(recording);
    for (int16_t i = 0; i < int16_t(JobQueue::MaxUtterances + 3); i++)
        queue.Push(Utterance(i));
    Job job;
    ASSERT_TRUE(queue.Pop(job));
    EXPECT_EQ(Job::Recording, job.kind);
    EXPECT_EQ(42u, job.reply);
    for (size_t i = 0; i < JobQueue::MaxUtterances; i++) {
        ASSERT_TRUE(queue.Pop(job));
        EXPECT_EQ(int16_t(3 + i), job.audio[0]);  // the oldest three went
    }
}

TEST(JobQueue, StopWakesAWaitingThreadAndRefusesMore)
{
    JobQueue queue;
    bool popped = true;
    std::thread decoder([&] {
        Job job;
        popped = queue.Pop(job);
    });
    queue.Stop();
    decoder.join();
    EXPECT_FALSE(popped);
    queue.Push(Utterance(1));
    Job job;
    EXPECT_FALSE(queue.Pop(job));
    EXPECT_TRUE(queue.Stopped());
}

}  // namespace
