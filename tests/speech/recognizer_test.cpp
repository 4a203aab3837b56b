// The recognizer on utterances that espeak-ng speaks at test time.
#include "speech/endpoint.h"
#include "speech/hearing.h"
#include "speech/pronounce.h"
#include "speech/recognizer.h"
#include "speech/wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Speaks text with an espeak-ng voice into 16 kHz samples.
std::vector<int16_t> Speak(const std::string& text, const std::string& voice = "en-us")
{
    std::string path = testing::TempDir() + "orv_utterance.wav";
    std::string command =
        "espeak-ng -v '" + voice + "' -w '" + path + "' \"" + text + "\" 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<uint8_t> bytes;
    std::vector<int16_t> samples;
    std::string error;
    EXPECT_TRUE(ReadFileBytes(path.c_str(), bytes));
    EXPECT_TRUE(ReadWave(bytes.data(), bytes.size(), samples, error)) << error;
    std::remove(path.c_str());
    return samples;
}

// The loudest sample, at least 1.
int Peak(const std::vector<int16_t>& audio)
{
    int peak = 1;
    for (int16_t x : audio)
        peak = std::max(peak, std::abs(int(x)));
    return peak;
}

// The utterance as a microphone in a quiet room gives it: a faint hiss
// throughout, and some of it alone before and after.
std::vector<int16_t> WithQuiet(const std::vector<int16_t>& speech)
{
    std::mt19937 random(7);
    std::normal_distribution<double> hiss(0, 20);
    const size_t before = RecognizerRate * 6 / 10, after = RecognizerRate * 8 / 10;
    std::vector<int16_t> audio(before + speech.size() + after, 0);
    std::copy(speech.begin(), speech.end(), audio.begin() + long(before));
    for (int16_t& x : audio)
        x = int16_t(std::clamp(x + hiss(random), -32768.0, 32767.0));
    return audio;
}

class RecognizerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        recognizer = new Recognizer;
        std::string error;
        ASSERT_TRUE(recognizer->Load(ORV_SPEECH_MODEL, error)) << error;
    }
    static void TearDownTestSuite() { delete recognizer; }

    // The phrase heard in the utterance's speech, or "" when none.
    std::string Hear(const std::vector<int16_t>& audio, int threshold = 50)
    {
        Endpointer endpointer;
        std::vector<Utterance> cut;
        endpointer.Feed(audio.data(), audio.size(), cut);
        endpointer.Finish(cut);
        return HeardIn(cut, threshold);
    }

    // The same, heard as say --wav hears a recording: through the front end,
    // which learns from the recording first.
    std::string HearRecording(const std::vector<int16_t>& audio, int threshold = 50)
    {
        Hearing hearing;
        std::vector<Utterance> cut;
        hearing.Prime(audio.data(), audio.size());
        hearing.Feed(audio.data(), audio.size(), cut);
        hearing.Finish(cut);
        return HeardIn(cut, threshold);
    }

    // The phrase heard in the one whole utterance cut out, or "" when none.
    std::string HeardIn(std::vector<Utterance>& cut, int threshold)
    {
        std::vector<Utterance> found;
        for (Utterance& u : cut)
            if (u.whole)
                found.push_back(std::move(u));
        if (found.size() != 1)
            return found.empty() ? "" : "(several utterances)";
        Recognition r = recognizer->Recognize(found[0].audio.data(), found[0].audio.size());
        if (r.entry < 0 || r.confidence < threshold)
            return "";
        const Grammar& g = recognizer->CurrentGrammar();
        std::string words;
        for (const std::string& w : g.entries[size_t(r.entry)].words)
            words += (words.empty() ? "" : " ") + w;
        return words;
    }

    static Recognizer* recognizer;
};

Recognizer* RecognizerTest::recognizer;

const std::vector<std::wstring> Phrases = {
    L"Open my documents", L"close window", L"volume 5", L"write greeting",
    L"switch to browser", L"scroll down", L"shut down computer", L"play music"};

TEST_F(RecognizerTest, HearsThePhrasesInTwoVoices)
{
    recognizer->SetPhrases(Phrases);
    struct Case {
        const char* said;
        const char* voice;
        const char* heard;
    } cases[] = {
        {"open my documents", "en-us", "open my documents"},
        {"volume five", "en-us", "volume five"},
        {"write greeting", "en-us", "write greeting"},
        {"switch to browser", "en-us+f2", "switch to browser"},
        {"scroll down", "en-us+f2", "scroll down"},
        {"close window", "en-us+f2", "close window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said + std::string(" / ") + c.voice);
        std::vector<int16_t> speech = Speak(c.said, c.voice);
        EXPECT_EQ(Hear(speech), c.heard);
        EXPECT_EQ(Hear(WithQuiet(speech)), c.heard);
    }
}

TEST_F(RecognizerTest, OtherSentencesAndNoiseAreNotHeard)
{
    recognizer->SetPhrases(Phrases);
    // Near misses too: words of the phrases in other sentences, and a phrase
    // with other words around it.
    for (const char* said : {"I would like a cup of coffee", "where did you put the keys",
                             "the meeting starts at ten", "close the garage",
                             "play some music", "could you scroll down for me please"}) {
        SCOPED_TRACE(said);
        EXPECT_EQ(Hear(Speak(said)), "");
    }
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0, 3000);
    std::vector<int16_t> noise(16000);
    for (int16_t& x : noise)
        x = int16_t(gauss(random));
    Recognition r = recognizer->Recognize(noise.data(), noise.size());
    EXPECT_LT(r.confidence, 50);
    // Steady tones, as from a phone or an alarm.
    for (double hz : {600.0, 1500.0, 3000.0}) {
        std::vector<int16_t> tone(RecognizerRate * 2);
        for (size_t i = 0; i < tone.size(); i++)
            tone[i] = int16_t(8000 * std::sin(2 * M_PI * hz * double(i) / RecognizerRate));
        SCOPED_TRACE(hz);
        EXPECT_EQ(Hear(WithQuiet(tone)), "");
    }
}

// The utterance in a room with hard walls, some way from the microphone: the
// words and their echo, as loud as they are and dying away over a second.
std::vector<int16_t> InAnEchoingRoom(const std::vector<int16_t>& speech)
{
    std::mt19937 random(11);
    std::normal_distribution<double> gauss(0, 1);
    const size_t tail = RecognizerRate;
    std::vector<double> response(tail);
    response[0] = 1;
    for (size_t i = RecognizerRate / 100; i < tail; i++)  // first reflections after 10 ms
        response[i] = 0.04 * gauss(random) * std::exp(-6.9 * double(i) / double(tail));
    std::vector<double> wet(speech.size() + tail);
    for (size_t i = 0; i < speech.size(); i++)
        if (speech[i])
            for (size_t k = 0; k < tail; k++)
                wet[i + k] += speech[i] * response[k];
    double peak = 1;
    for (double x : wet)
        peak = std::max(peak, std::abs(x));
    std::vector<int16_t> out(wet.size());
    for (size_t i = 0; i < wet.size(); i++)
        out[i] = int16_t(std::lround(wet[i] * 16000 / peak));
    return out;
}

TEST_F(RecognizerTest, HearsThePhrasesInAnEchoingRoom)
{
    recognizer->SetPhrases(Phrases);
    struct Case {
        const char* said;
        const char* heard;
    } cases[] = {
        {"open my documents", "open my documents"},
        {"shut down computer", "shut down computer"},
        {"switch to browser", "switch to browser"},
        {"could you scroll down for me please", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(Hear(WithQuiet(InAnEchoingRoom(Speak(c.said, "en-us+m3")))), c.heard);
    }
}

// A noise-gated input that the talker opens: a fan's noise comes in with the
// words and stays a moment after them, and before and after it the input
// gives exact zeros. Heard whole, as say --wav hears a recording.
TEST_F(RecognizerTest, HearsAPhraseThroughANoiseGatedInput)
{
    recognizer->SetPhrases(Phrases);
    for (const char* said : {"switch to browser", "shut down computer", "play music"}) {
        SCOPED_TRACE(said);
        std::vector<int16_t> speech = Speak(said);
        int peak = Peak(speech);
        const size_t closed = RecognizerRate * 4 / 10, lead = RecognizerRate / 20,
                     hangover = RecognizerRate * 4 / 10;
        std::vector<int16_t> audio(closed + lead + speech.size() + hangover + closed, 0);
        std::mt19937 random(5);
        std::normal_distribution<double> fan(0, 32767 * std::pow(10, -30 / 20.0));
        for (size_t i = closed; i < audio.size() - closed; i++) {
            double word = i >= closed + lead && i < closed + lead + speech.size()
                              ? speech[i - closed - lead] * 16000.0 / peak
                              : 0;
            audio[i] = int16_t(std::clamp(word + fan(random), -32768.0, 32767.0));
        }
        EXPECT_EQ(HearRecording(audio), said);
    }
}

// Talkers in turn through a muted or noise-gated input that gives exact
// zeros between their utterances, heard as the microphone hands it on (no
// recording to learn from first): a loud talker, then a quiet one. Each
// utterance is heard, the quiet talker's too.
TEST_F(RecognizerTest, HearsEachTalkerThroughAnInputClosedBetweenThem)
{
    recognizer->SetPhrases(Phrases);
    struct Turn {
        const char* said;
        const char* voice;
        double peakDbfs;
    } turns[] = {{"close window", "en-us", -3},        {"scroll down", "en-us", -3},
                 {"play music", "en-us", -3},          {"write greeting", "en-us+f2", -35},
                 {"switch to browser", "en-us+f2", -35}, {"shut down computer", "en-us+f2", -35}};
    Hearing hearing;
    std::vector<Utterance> cut;
    for (const Turn& t : turns) {
        std::vector<int16_t> speech = Speak(t.said, t.voice);
        int peak = Peak(speech);
        std::vector<int16_t> audio(RecognizerRate * 3 / 2, 0);  // closed
        for (int16_t x : speech)
            audio.push_back(int16_t(std::lround(x * 32767 * std::pow(10, t.peakDbfs / 20) / peak)));
        for (size_t at = 0; at < audio.size(); at += CaptureBufferSamples)
            hearing.Feed(audio.data() + at, std::min<size_t>(CaptureBufferSamples, audio.size() - at), cut);
    }
    hearing.Finish(cut);
    std::vector<std::string> heard;
    for (Utterance& u : cut)
        if (u.whole) {
            std::vector<Utterance> one(1, std::move(u));
            heard.push_back(HeardIn(one, 50));
        }
    ASSERT_EQ(heard.size(), std::size(turns));
    for (size_t i = 0; i < heard.size(); i++)
        EXPECT_EQ(heard[i], turns[i].said);
}

// Nothing carries over from one utterance to the next in either decoder:
// another utterance heard in between leaves the first heard the same again.
TEST_F(RecognizerTest, HearsAnUtteranceAlikeEveryTime)
{
    recognizer->SetPhrases(Phrases);
    std::vector<int16_t> said = WithQuiet(Speak("switch to browser"));
    std::vector<int16_t> other = WithQuiet(Speak("the meeting starts at ten", "en-us+f2"));
    Recognition first = recognizer->Recognize(said.data(), said.size());
    recognizer->Recognize(other.data(), other.size());
    Recognition again = recognizer->Recognize(said.data(), said.size());
    ASSERT_GE(first.entry, 0);
    EXPECT_EQ(again.entry, first.entry);
    EXPECT_EQ(again.confidence, first.confidence);
    EXPECT_EQ(again.wordFrames, first.wordFrames);
    EXPECT_EQ(again.wordGap, first.wordGap);
    EXPECT_EQ(again.restGap, first.restGap);
}

TEST_F(RecognizerTest, ListensOnlyForTheCurrentPhrases)
{
    std::vector<int16_t> said = Speak("scroll down");
    recognizer->SetPhrases({L"close window", L"scroll down"});
    EXPECT_EQ(Hear(said), "scroll down");
    recognizer->SetPhrases({L"close window", L"play music"});
    EXPECT_EQ(Hear(said), "");
    recognizer->SetPhrases({});
    EXPECT_EQ(recognizer->Recognize(said.data(), said.size()).entry, -1);
}

// Words the dictionary lacks are sounded out from their letters and heard;
// a word with no letters to sound out is still reported.
TEST_F(RecognizerTest, WordsTheDictionaryLacksAreHeard)
{
    const Grammar& g = recognizer->SetPhrases(
        {L"launch zorblax", L"start wordpad", L"open vlc", L"show 日本", L"scroll down"});
    ASSERT_EQ(g.given.size(), 3u);
    EXPECT_EQ(g.given[0].word, L"zorblax");
    EXPECT_EQ(g.given[0].phones, Pronounce("zorblax"));
    ASSERT_EQ(g.unheard.size(), 1u);
    EXPECT_EQ(g.unheard[0].phrase, 3u);
    EXPECT_EQ(g.unheard[0].unknown, std::vector<std::wstring>{L"日本"});
    struct Case {
        const char* said;
        const char* voice;
        const char* heard;
    } cases[] = {
        {"launch zorblax", "en-us", "launch zorblax"},
        {"start wordpad", "en-us+f2", "start wordpad"},
        {"open V L C", "en-us", "open vlc"},
        {"scroll down", "en-us+f2", "scroll down"},
        {"open the window", "en-us", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said + std::string(" / ") + c.voice);
        EXPECT_EQ(Hear(WithQuiet(Speak(c.said, c.voice))), c.heard);
    }
}

TEST(Confidence, FallsForPoorFitsAndOtherWordsAround)
{
    Recognition fits;
    fits.entry = 0;
    fits.frames = 120;
    fits.wordFrames = 80;
    fits.phones = 10;
    struct Case {
        const char* what;
        void (*change)(Recognition&);
        bool above;
    } cases[] = {
        {"a phrase that fits", [](Recognition&) {}, true},
        {"free phones fit far better", [](Recognition& r) { r.wordGap = 60; }, false},
        {"other words around it", [](Recognition& r) { r.loudOutside = 0.6; }, false},
        {"free phones fit better in the words and around them",
         [](Recognition& r) { r.wordGap = r.restGap = 15; }, false},
        {"its sounds drawn out far longer than anyone says them",
         [](Recognition& r) { r.wordFrames = r.frames = 240; }, false},
        {"said slowly", [](Recognition& r) { r.wordFrames = r.frames = 120; }, true},
        {"no words at all", [](Recognition& r) { r.wordFrames = 0; }, false},
        {"no phones", [](Recognition& r) { r.phones = 0; }, false},
        {"a score that is no number", [](Recognition& r) { r.wordGap = std::nan(""); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recognition r = fits;
        c.change(r);
        int confidence = Confidence(r);
        EXPECT_GE(confidence, 0);
        EXPECT_LE(confidence, 100);
        EXPECT_EQ(confidence >= 50, c.above) << confidence;
    }
}

}  // namespace
