// The speech service's audio path: reading recordings, resampling, and
// finding utterances in a stream.
#include "speech/endpoint.h"
#include "speech/wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

void Put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

struct Format {
    uint16_t tag = 1, channels = 1, bits = 16;
    uint32_t rate = 16000;
};

// One 16-bit sample in the format's encoding.
void PutSample(Bytes& b, const Format& f, int16_t s)
{
    if (f.tag == 3 && f.bits == 32) {
        float v = float(s) / 32768;
        uint32_t u;
        memcpy(&u, &v, 4);
        Put32(b, u);
    } else if (f.tag == 3) {
        double v = double(s) / 32768;
        uint64_t u;
        memcpy(&u, &v, 8);
        Put32(b, uint32_t(u));
        Put32(b, uint32_t(u >> 32));
    } else if (f.bits == 8) {
        b.push_back(uint8_t((s >> 8) + 128));
    } else {
        // Wider samples carry the 16 bits on top of zeros.
        for (int i = 0; i < f.bits / 8 - 2; i++)
            b.push_back(0);
        Put16(b, uint16_t(s));
    }
}

// A WAVE file with the given format and interleaved samples.
Bytes Wave(const Format& f, const std::vector<int16_t>& samples)
{
    Bytes fmt, data, b;
    Put16(fmt, f.tag);
    Put16(fmt, f.channels);
    Put32(fmt, f.rate);
    Put32(fmt, f.rate * f.channels * f.bits / 8);
    Put16(fmt, uint16_t(f.channels * f.bits / 8));
    Put16(fmt, f.bits);
    for (int16_t s : samples)
        PutSample(data, f, s);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    Put32(b, uint32_t(4 + 8 + fmt.size() + 8 + data.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, uint32_t(fmt.size()));
    b.insert(b.end(), fmt.begin(), fmt.end());
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<int16_t> Tone(double hz, int rate, double seconds, double amplitude = 8000)
{
    std::vector<int16_t> s(size_t(rate * seconds));
    for (size_t i = 0; i < s.size(); i++)
        s[i] = int16_t(amplitude * std::sin(2 * 3.14159265358979 * hz * double(i) / rate));
    return s;
}

double Rms(const std::vector<int16_t>& s, size_t from = 0)
{
    double sum = 0;
    for (size_t i = from; i < s.size(); i++)
        sum += double(s[i]) * s[i];
    return s.size() > from ? std::sqrt(sum / double(s.size() - from)) : 0;
}

TEST(WaveReader, ReadsEveryRateAsSixteenKilohertz)
{
    for (uint32_t rate : {8000u, 11025u, 16000u, 22050u, 32000u, 44100u, 48000u, 96000u, 192000u}) {
        SCOPED_TRACE(rate);
        Format f;
        f.rate = rate;
        std::vector<int16_t> out;
        std::string error;
        ASSERT_TRUE(ReadWave(Wave(f, Tone(440, int(rate), 0.5)).data(),
                             Wave(f, Tone(440, int(rate), 0.5)).size(), out, error))
            << error;
        EXPECT_NEAR(double(out.size()), 8000, 2);
        // A tone inside both bands keeps its loudness (8000 peak: rms 5657).
        EXPECT_NEAR(Rms(out, 200), 5657, 150);
    }
}

TEST(WaveReader, DownsamplingRemovesWhatSixteenKilohertzCannotHold)
{
    Format f;
    f.rate = 48000;
    Bytes file = Wave(f, Tone(12000, 48000, 0.5));  // above the new Nyquist frequency
    std::vector<int16_t> out;
    std::string error;
    ASSERT_TRUE(ReadWave(file.data(), file.size(), out, error));
    EXPECT_LT(Rms(out, 200), 300);  // no alias at 4 kHz
}

TEST(WaveReader, MixesStereoDown)
{
    Format f;
    f.channels = 2;
    std::vector<int16_t> interleaved;
    for (int i = 0; i < 1600; i++)
        interleaved.insert(interleaved.end(), {1000, -3000});
    Bytes file = Wave(f, interleaved);
    std::vector<int16_t> out;
    std::string error;
    ASSERT_TRUE(ReadWave(file.data(), file.size(), out, error));
    ASSERT_EQ(out.size(), 1600u);
    EXPECT_EQ(out[0], -1000);
    EXPECT_EQ(out[1599], -1000);
}

// A recorder or an editor saves wider or floating-point samples, in more
// channels: each is heard as the same 16-bit recording.
TEST(WaveReader, ReadsEverySampleEncodingAlike)
{
    std::vector<int16_t> tone = Tone(440, 16000, 0.1, 30000);
    tone[0] = -32768;  // the extremes survive every encoding
    tone[1] = 32767;
    struct Case {
        const char* name;
        uint16_t tag, bits, channels;
        int tolerance;
    } cases[] = {
        {"8-bit", 1, 8, 1, 256},      {"24-bit", 1, 24, 1, 0},
        {"32-bit", 1, 32, 2, 0},      {"32-bit float", 3, 32, 1, 0},
        {"64-bit float", 3, 64, 6, 0}, {"extensible 24-bit", 0xFFFE, 24, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Format f;
        f.tag = c.tag == 0xFFFE ? 1 : c.tag;
        f.bits = c.bits;
        f.channels = c.channels;
        std::vector<int16_t> interleaved;
        for (int16_t s : tone)
            interleaved.insert(interleaved.end(), c.channels, s);
        Bytes file = Wave(f, interleaved);
        if (c.tag == 0xFFFE) {
            // The extensible form: a 40-byte format chunk naming PCM in its sub-format.
            file[20] = 0xFE;
            file[21] = 0xFF;
            Bytes extra(24, 0);
            extra[0] = 22;  // the size of what follows
            extra[8] = 1;   // sub-format: PCM
            file.insert(file.begin() + 36, extra.begin(), extra.end());
            file[16] = 40;
            uint32_t riff = uint32_t(file.size() - 8);
            for (int i = 0; i < 4; i++)
                file[4 + i] = uint8_t(riff >> (8 * i));
        }
        std::vector<int16_t> out;
        std::string error;
        ASSERT_TRUE(ReadWave(file.data(), file.size(), out, error)) << error;
        ASSERT_EQ(out.size(), tone.size());
        int worst = 0;
        for (size_t i = 0; i < tone.size(); i++)
            worst = std::max(worst, std::abs(out[i] - tone[i]));
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(WaveReader, SkipsOtherChunksAndTheirPadding)
{
    Bytes file = Wave(Format{}, {1, 2, 3});
    // A "LIST" chunk of odd length, padded, between the format and the data.
    Bytes list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    file.insert(file.begin() + 36, list.begin(), list.end());
    std::vector<int16_t> out;
    std::string error;
    ASSERT_TRUE(ReadWave(file.data(), file.size(), out, error)) << error;
    EXPECT_EQ(out, (std::vector<int16_t>{1, 2, 3}));
}

TEST(WaveReader, RefusesWhatItCannotHearWithTheReason)
{
    Bytes good = Wave(Format{}, Tone(440, 16000, 0.1));
    auto with = [](Format f) { return Wave(f, {0, 0}); };
    Format ulaw, bits12, float16, slow, fast, channels;
    ulaw.tag = 7;
    bits12.bits = 12;
    float16.tag = 3;
    slow.rate = 4000;
    fast.rate = 384000;
    channels.channels = 9;
    Bytes noFormat = good;
    noFormat[12] = 'x';  // the format chunk renamed
    Bytes hugeChunk = good;
    hugeChunk[40] = hugeChunk[41] = hugeChunk[42] = hugeChunk[43] = 0xFF;  // data length
    Bytes oddData = Wave(Format{}, {1, 2});
    oddData[40] = 3;
    Bytes hugeSkip = good;
    hugeSkip[16] = hugeSkip[17] = hugeSkip[18] = hugeSkip[19] = 0xFF;  // format length
    hugeSkip[12] = 'x';
    struct Case {
        const char* name;
        Bytes file;
        const char* error;
    } cases[] = {
        {"empty", {}, "too short to be a WAVE file"},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a WAVE file"},
        {"header only", Bytes(good.begin(), good.begin() + 12), "truncated: no format chunk"},
        {"cut in the format", Bytes(good.begin(), good.begin() + 30), "truncated format chunk"},
        {"cut before the data", Bytes(good.begin(), good.begin() + 36), "truncated: no data chunk"},
        {"cut in the data", Bytes(good.begin(), good.end() - 10), "truncated data"},
        {"data length past the end", hugeChunk, "truncated data"},
        {"half a sample", oddData, "truncated data"},
        {"no format chunk", noFormat, "no format chunk before the data"},
        {"chunk length past the end", hugeSkip, "truncated: no format chunk"},
        {"mu-law", with(ulaw), "unsupported encoding (only PCM or floating point)"},
        {"12-bit", with(bits12), "unsupported sample size"},
        {"16-bit float", with(float16), "unsupported sample size"},
        {"too slow a rate", with(slow), "unsupported sample rate"},
        {"too fast a rate", with(fast), "unsupported sample rate"},
        {"nine channels", with(channels), "unsupported channel count (1 to 8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> out{1};
        std::string error;
        EXPECT_FALSE(ReadWave(c.file.data(), c.file.size(), out, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(out.empty());
    }
}

// Feeds audio in uneven pieces, as a capture device delivers it, after the
// room it was heard in if given; the pieces handed on at pauses, when asked
// for, and the whole utterances.
std::vector<std::vector<int16_t>> Utterances(const std::vector<int16_t>& audio,
                                             std::vector<Utterance>* all = nullptr,
                                             const std::vector<int16_t>& room = {})
{
    Endpointer endpointer;
    endpointer.Learn(room.data(), room.size());
    std::vector<Utterance> done;
    for (size_t at = 0; at < audio.size(); at += 777)
        endpointer.Feed(audio.data() + at, std::min<size_t>(777, audio.size() - at), done);
    endpointer.Finish(done);
    std::vector<std::vector<int16_t>> whole;
    for (const Utterance& u : done)
        if (u.whole)
            whole.push_back(u.audio);
    if (all)
        *all = std::move(done);
    return whole;
}

std::vector<int16_t> Noise(double seconds, double amplitude, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, amplitude);
    std::vector<int16_t> s(size_t(16000 * seconds));
    for (int16_t& x : s)
        x = int16_t(std::max(-32768.0, std::min(32767.0, gauss(random))));
    return s;
}

// A word-like burst: a tone rising and falling.
std::vector<int16_t> Word(double seconds)
{
    std::vector<int16_t> s = Tone(300, 16000, seconds, 6000);
    for (size_t i = 0; i < s.size(); i++)
        s[i] = int16_t(s[i] * std::sin(3.14159265 * double(i) / double(s.size())));
    return s;
}

std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> parts)
{
    std::vector<int16_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(Endpointer, SilenceAndSteadyNoiseAreNoUtterance)
{
    EXPECT_TRUE(Utterances(std::vector<int16_t>(16000 * 3)).empty());
    EXPECT_TRUE(Utterances(Noise(3, 30)).empty());
    // Loud steady noise counts as speech for a while at most; then it is the background.
    EXPECT_LE(Utterances(Noise(20, 2000)).size(), 2u);
}

TEST(EndPointer, FindsWordsAndKeepsAPhraseWhole)
{
    std::vector<int16_t> quiet = Noise(1, 30);
    std::vector<int16_t> pause = Noise(0.12, 30, 2);  // between words of one phrase
    auto found = Utterances(Join({quiet, Word(0.4), pause, Word(0.3), quiet, Word(0.5), quiet}));
    ASSERT_EQ(found.size(), 2u);
    // The first holds both words and the soft edges around them.
    EXPECT_GE(found[0].size(), size_t(16000 * 0.82));
    EXPECT_LE(found[0].size(), size_t(16000 * 1.4));
    EXPECT_GE(found[1].size(), size_t(16000 * 0.5));
}

// Words with pauses of up to 0.3 s between them are one utterance; the words
// before a pause are handed on at once as well, so that a command need not
// wait to see whether more follows.
TEST(EndPointer, KeepsWordsWholeAcrossPausesAndHandsOnAtEachPause)
{
    std::vector<int16_t> quiet = Noise(1, 30);
    for (double gap : {0.1, 0.2, 0.3}) {
        SCOPED_TRACE(gap);
        std::vector<Utterance> all;
        auto found = Utterances(
            Join({quiet, Word(0.4), Noise(gap, 30, 2), Word(0.3), quiet}), &all);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_GE(found[0].size(), size_t(16000 * (0.7 + gap)));
        ASSERT_GE(all.size(), 2u);
        EXPECT_FALSE(all[0].whole);
        EXPECT_TRUE(all.back().whole);
        for (const Utterance& u : all)
            EXPECT_EQ(u.number, all.back().number);
        if (gap >= 0.3)  // the first word alone, then both
            EXPECT_LT(all[0].audio.size(), size_t(16000 * 0.8));
    }
    // A longer pause parts two utterances.
    EXPECT_EQ(Utterances(Join({quiet, Word(0.4), Noise(0.6, 30, 2), Word(0.3), quiet})).size(), 2u);
}

// The pieces of utterances, one after the other, and the spans each is heard
// as: the words so far, and after a pause also the words since it alone.
TEST(Pauses, HearTheWordsSinceTheLastPauseOnTheirOwnToo)
{
    using Span = Pauses::Span;
    struct Step {
        size_t samples;
        uint32_t number;
        bool whole;
        std::vector<Span> spans;
    } steps[] = {
        // Words, a pause, nothing more: heard once, the end as the pause.
        {100, 1, false, {{0, 100, true, false}}},
        {100, 1, true, {{0, 100, false, true}}},
        // Words, a pause, more words, a pause, more again.
        {50, 2, false, {{0, 50, true, false}}},
        {120, 2, false, {{0, 120, true, false}, {50, 120, true, false}}},
        {200, 2, true, {{0, 200, true, false}, {120, 200, true, false}, {0, 200, false, true}}},
        // Words without a pause.
        {80, 3, true, {{0, 80, false, false}}},
    };
    Pauses pauses;
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.number) + "/" + std::to_string(step.samples));
        std::vector<Span> spans = pauses.Spans({std::vector<int16_t>(step.samples), step.number, step.whole});
        ASSERT_EQ(spans.size(), step.spans.size());
        for (size_t i = 0; i < spans.size(); i++) {
            EXPECT_EQ(spans[i].from, step.spans[i].from);
            EXPECT_EQ(spans[i].to, step.spans[i].to);
            EXPECT_EQ(spans[i].quiet, step.spans[i].quiet);
            EXPECT_EQ(spans[i].again, step.spans[i].again);
        }
    }
}

// Speech in a steady noise that was there before it: the background is
// learnt from the noise, and the words stand out of it.
TEST(EndPointer, FindsWordsInSteadyNoise)
{
    std::vector<int16_t> noise = Noise(4, 600, 5);
    std::vector<int16_t> word = Word(0.5);
    for (size_t i = 0; i < word.size(); i++)
        noise[16000 * 2 + i] = int16_t(std::clamp(noise[16000 * 2 + i] + int(word[i]), -32768, 32767));
    auto found = Utterances(noise);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GE(found[0].size(), size_t(16000 * 0.4));
    EXPECT_LE(found[0].size(), size_t(16000 * 1.2));
}

TEST(EndPointer, AClickIsNoWordAndSpeechAtTheEndIsKept)
{
    std::vector<int16_t> quiet = Noise(1, 30);
    EXPECT_TRUE(Utterances(Join({quiet, Word(0.05), quiet})).empty());
    auto found = Utterances(Join({quiet, Word(0.6)}));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GE(found[0].size(), size_t(16000 * 0.5));
}

TEST(EndPointer, SpeechRightAtTheStartIsHeard)
{
    auto found = Utterances(Join({Word(0.5), Noise(1, 30)}));
    EXPECT_EQ(found.size(), 1u);
}

// The grammar has no word for silence: an utterance from the microphone must
// not start with the quiet before it, whatever the background.
TEST(EndPointer, TheQuietBeforeSpeechIsLeftOut)
{
    const std::vector<int16_t> backgrounds[] = {std::vector<int16_t>(16000), Noise(1, 30),
                                                Noise(1, 100)};
    for (const auto& quiet : backgrounds) {
        auto found = Utterances(Join({quiet, Word(0.5), quiet}));
        ASSERT_EQ(found.size(), 1u);
        // The word, a frame or two before it and the pause kept after it.
        EXPECT_GE(found[0].size(), size_t(16000 * 0.45));
        EXPECT_LE(found[0].size(), size_t(16000 * 0.65));
    }
}

// A phrase said in one breath for well over a second, its last sound soft:
// its dips, not its loud sounds, tell where the background is, and the soft
// end is kept.
TEST(EndPointer, KeepsALongPhraseInOneBreathWhole)
{
    std::vector<int16_t> quiet = Noise(1, 30);
    std::vector<int16_t> phrase;
    for (int i = 0; i < 8; i++)
        phrase = Join({phrase, Word(0.18), Noise(0.03, 30, 3 + i)});
    std::vector<int16_t> soft = Noise(0.2, 400, 9);  // a closing "s", 24 dB under the words
    auto found = Utterances(Join({quiet, phrase, soft, quiet}));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GE(found[0].size(), phrase.size() + soft.size());
}

// A meter looks now and then while audio comes in bursts: it shows the
// loudest sound since it last looked, not the silence a burst ended with.
TEST(EndPointer, TheLevelIsTheLoudestSinceItWasLastTaken)
{
    Endpointer endpointer;
    std::vector<Utterance> done;
    std::vector<int16_t> burst = Join({Word(0.3), std::vector<int16_t>(1600)});
    endpointer.Feed(burst.data(), burst.size(), done);
    EXPECT_GT(endpointer.TakeLevel(), 70);
    EXPECT_EQ(endpointer.TakeLevel(), 0);  // nothing since: the last frame's
    std::vector<int16_t> word = Word(0.3);
    endpointer.Feed(word.data(), word.size() / 2, done);
    EXPECT_GT(endpointer.TakeLevel(), 70);
}

// Far voices talking all the time have loud moments of their own: they are
// the background, and a near talker 20 dB over them is heard alone, from
// the first sound on.
TEST(EndPointer, ANearTalkerOverABabbleOfFarVoices)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::vector<int16_t> babble(16000 * 6);
    for (int talker = 0; talker < 2; talker++)
        for (size_t at = size_t(uniform(random) * 1600); at < babble.size();) {
            std::vector<int16_t> syllable = Word(0.1 + 0.2 * uniform(random));
            for (size_t i = 0; i < syllable.size() && at + i < babble.size(); i++)
                babble[at + i] = int16_t(babble[at + i] + syllable[i] / 10);
            at += syllable.size() + size_t(uniform(random) * 0.08 * 16000);
        }
    std::vector<int16_t> near = Word(0.6);
    const size_t start = 16000 * 4;
    std::vector<int16_t> mix = babble;
    for (size_t i = 0; i < near.size(); i++)
        mix[start + i] = int16_t(mix[start + i] + near[i]);
    // Heard after the room, as a recording is, or after a while at the
    // microphone.
    const std::vector<int16_t> room(babble.begin(), babble.begin() + 16000 * 2);
    EXPECT_TRUE(Utterances(babble, nullptr, room).empty());
    auto found = Utterances(mix, nullptr, room);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GE(found[0].size(), size_t(16000 * 0.5));
    EXPECT_LE(found[0].size(), size_t(16000 * 1.3));
    auto begins = std::search(mix.begin(), mix.end(), found[0].begin(), found[0].begin() + 160);
    EXPECT_GE(begins - mix.begin(), long(start - 3 * 160));
}

}  // namespace
