// The front end before the endpointer: noise suppressed, quiet talkers
// lifted, loud ones never clipped, the same output whatever the buffers.
#include "speech/frontend.h"
#include "speech/hearing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

bool operator==(const Utterance& a, const Utterance& b)
{
    return a.audio == b.audio && a.number == b.number && a.whole == b.whole;
}

namespace {

const int Rate = 16000;
const double Pi = 3.14159265358979;

// Speech-like audio: voiced syllables (a wandering 110-180 Hz fundamental with
// harmonics falling off towards 3 kHz) in words with pauses between them, and
// where they sound.
struct Talk {
    std::vector<double> wave;  // peaks at 1
    std::vector<bool> voiced;  // the syllable is at least half its loudness
};

Talk Speech(double seconds, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    Talk talk;
    size_t total = size_t(seconds * Rate);
    talk.wave.assign(total, 0);
    talk.voiced.assign(total, false);
    double phase = 0;
    size_t at = 0;
    while (at < total) {
        // A word of two to four syllables, then a pause.
        int syllables = 2 + int(uniform(random) * 3);
        for (int s = 0; s < syllables && at < total; s++) {
            size_t length = size_t((0.12 + 0.12 * uniform(random)) * Rate);
            double f0 = 110 + 70 * uniform(random);
            double loudness = 0.5 + 0.5 * uniform(random);
            for (size_t i = 0; i < length && at < total; i++, at++) {
                double envelope = loudness * std::sin(Pi * double(i) / double(length));
                double f = f0 * (1 + 0.05 * std::sin(2 * Pi * 3 * double(i) / Rate));
                phase += 2 * Pi * f / Rate;
                double v = 0;
                for (int k = 1; k * f < 3000; k++)
                    v += std::sin(k * phase) / k;
                talk.wave[at] = envelope * v;
                talk.voiced[at] = envelope > loudness / 2;
            }
            at += size_t(0.03 * Rate);  // between syllables
        }
        at += size_t((0.2 + 0.3 * uniform(random)) * Rate);
    }
    double peak = 0;
    for (double v : talk.wave)
        peak = std::max(peak, std::fabs(v));
    for (double& v : talk.wave)
        v /= peak;
    return talk;
}

const double NoNoise = -400;  // dBFS: every sample of it rounds to zero

double Dbfs(double db)
{
    return 32768 * std::pow(10, db / 20);
}

std::vector<int16_t> Samples(const std::vector<double>& wave)
{
    std::vector<int16_t> s(wave.size());
    for (size_t i = 0; i < wave.size(); i++)
        s[i] = int16_t(std::lround(std::clamp(wave[i], -32768.0, 32767.0)));
    return s;
}

// Digital silence as a level change on the way leaves it: dithered by +-1.
std::vector<int16_t> DitheredSilence(size_t count)
{
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; i++)
        s[i] = int16_t(int(i * 7 % 3) - 1);
    return s;
}

std::vector<double> Noise(size_t count, double rmsDbfs, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, Dbfs(rmsDbfs));
    std::vector<double> wave(count);
    for (double& v : wave)
        v = gauss(random);
    return wave;
}

// Speech with its peaks at peakDbfs, in white noise of noiseDbfs (rms), after
// a lead-in of the noise alone.
std::vector<int16_t> Scene(const Talk& talk, double peakDbfs, double noiseDbfs, double leadIn)
{
    size_t lead = size_t(leadIn * Rate);
    std::vector<double> wave = Noise(lead + talk.wave.size(), noiseDbfs);
    for (size_t i = lead; i < wave.size(); i++)
        wave[i] += talk.wave[i - lead] * Dbfs(peakDbfs);
    return Samples(wave);
}

// The front end's output lined up with its input: the delay taken off, the
// held-back end added.
std::vector<int16_t> Clean(FrontEnd& frontEnd, std::vector<int16_t> audio, size_t piece,
                           std::vector<double>* inputLevels = nullptr)
{
    for (size_t at = 0; at < audio.size(); at += piece)
        frontEnd.Process(audio.data() + at, std::min(piece, audio.size() - at), inputLevels);
    frontEnd.Flush(audio, inputLevels);
    audio.erase(audio.begin(), audio.begin() + FrontEnd::DelaySamples);
    return audio;
}

std::vector<int16_t> Clean(const std::vector<int16_t>& audio, size_t piece = 800,
                           std::vector<double>* inputLevels = nullptr)
{
    FrontEnd frontEnd;
    return Clean(frontEnd, audio, piece, inputLevels);
}

double Power(const std::vector<int16_t>& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; i++)
        sum += double(s[i]) * s[i];
    return to > from ? sum / double(to - from) : 0;
}

double PeakDbfs(const std::vector<int16_t>& s, size_t from, size_t to)
{
    int peak = 0;
    for (size_t i = from; i < to; i++)
        peak = std::max(peak, std::abs(int(s[i])));
    return 20 * std::log10((peak + 1) / 32768.0);
}

// Power where the talker sounds over power in the pauses between words, in
// dB, from `from` on (the samples of `talk` start at `lead`).
double SpeechOverPauses(const std::vector<int16_t>& s, const Talk& talk, size_t lead, size_t from)
{
    // voicedBefore[t]: how many of talk's first t samples sound.
    std::vector<size_t> voicedBefore(talk.voiced.size() + 1, 0);
    for (size_t t = 0; t < talk.voiced.size(); t++)
        voicedBefore[t + 1] = voicedBefore[t] + talk.voiced[t];
    double voiced = 0, pauses = 0;
    size_t nVoiced = 0, nPauses = 0;
    const size_t margin = Rate / 20;  // away from the edges of words
    for (size_t i = std::max(from, lead + margin); i + margin < s.size(); i++) {
        size_t t = i - lead;
        double p = double(s[i]) * s[i];
        if (talk.voiced[t]) {
            voiced += p;
            nVoiced++;
        } else if (voicedBefore[t + margin] == voicedBefore[t - margin]) {
            pauses += p;
            nPauses++;
        }
    }
    return 10 * std::log10((voiced / double(nVoiced)) / (pauses / double(nPauses) + 1e-9));
}

TEST(FrontEnd, SteadyNoiseIsSuppressedUnderSpeech)
{
    Talk talk = Speech(8);
    const size_t lead = Rate;
    struct Case {
        const char* name;
        double peakDbfs, noiseDbfs;
    } cases[] = {
        {"loud talker, noise 10 dB under its peaks' rms", -3, -25},
        {"loud talker in strong noise", -3, -20},
        {"quiet talker in faint noise", -35, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> in = Scene(talk, c.peakDbfs, c.noiseDbfs, 1);
        std::vector<int16_t> out = Clean(in);
        // After the first three seconds of speech: the noise has been learned
        // by then, and learned anew as a quiet talker's gain rose.
        double before = SpeechOverPauses(in, talk, lead, 4 * lead);
        double after = SpeechOverPauses(out, talk, lead, 4 * lead);
        EXPECT_GT(after, before + 12);
    }
}

TEST(FrontEnd, AQuietTalkerIsLiftedAndAQuietRoomIsNot)
{
    Talk talk = Speech(8, 2);
    std::vector<int16_t> quiet = Scene(talk, -35, -75, 1);
    FrontEnd frontEnd;
    std::vector<int16_t> out = Clean(frontEnd, quiet, 800);
    size_t end = out.size(), last = end - 2 * Rate;
    // Peaks at -35 dBFS lifted by the most it gives, up to 24 dB.
    EXPECT_GT(PeakDbfs(out, last, end), PeakDbfs(quiet, last, end) + 18);

    // A room with faint noise, a fan's hum and now and then a key's click.
    std::vector<double> wave = Noise(6 * Rate, -60);
    for (size_t i = 0; i < wave.size(); i++)
        wave[i] += 300 * std::sin(2 * Pi * 120 * double(i) / Rate);
    std::vector<int16_t> room = Samples(wave);
    const size_t every = Rate * 7 / 10, click = 40;
    for (size_t at = Rate / 2; at + click < room.size(); at += every)
        for (size_t i = at; i < at + click; i++)
            room[i] = int16_t((i % 2 ? 1 : -1) * 12000);
    FrontEnd roomFrontEnd;
    std::vector<int16_t> roomOut = Clean(roomFrontEnd, room, 800);
    EXPECT_EQ(roomFrontEnd.GainDb(), 0);
    // Between the clicks, once it has heard the room for a second.
    for (size_t at = Rate / 2 + every; at + every < room.size(); at += every) {
        size_t from = at + Rate / 10, to = at + every - Rate / 100;
        EXPECT_LT(Power(roomOut, from, to), Power(room, from, to)) << at;
    }
}

// The largest step between neighbouring samples: a value that wrapped
// around jumps by nearly the whole range.
int LargestStep(const std::vector<int16_t>& s)
{
    int step = 0;
    for (size_t i = 1; i < s.size(); i++)
        step = std::max(step, std::abs(int(s[i]) - int(s[i - 1])));
    return step;
}

double ShareAtTheRails(const std::vector<int16_t>& s, size_t from, size_t to)
{
    size_t n = 0;
    for (size_t i = from; i < to; i++)
        n += s[i] >= 32767 || s[i] <= -32767;
    return double(n) / double(to - from);
}

TEST(FrontEnd, LoudSpeechIsNeverLiftedIntoClippingNorWrapped)
{
    Talk talk = Speech(4, 3);
    std::vector<int16_t> quietFirst = Scene(Speech(5, 4), -35, -75, 0.5);
    std::vector<int16_t> loud = Scene(talk, -1, -70, 0);
    std::vector<int16_t> overdriven = Scene(talk, 6, -70, 0);  // clipped before it came
    struct Case {
        const char* name;
        std::vector<int16_t> audio;
        size_t loudFrom;
    } cases[] = {
        {"loud from the start", loud, 0},
        {"loud after a quiet talker raised the gain", quietFirst, quietFirst.size()},
        {"overdriven input", overdriven, 0},
    };
    cases[1].audio.insert(cases[1].audio.end(), loud.begin(), loud.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> out = Clean(c.audio);
        size_t end = out.size();
        EXPECT_LT(LargestStep(out), 50000);
        EXPECT_LE(ShareAtTheRails(out, c.loudFrom, end),
                  ShareAtTheRails(c.audio, c.loudFrom, end) + 0.002);
        EXPECT_GT(PeakDbfs(out, c.loudFrom, end), -6);  // and not pressed down either
    }
}

// The lag, in samples, at which out is most like in over their second second.
int Lag(const std::vector<int16_t>& in, const std::vector<int16_t>& out)
{
    int best = 0;
    double bestSum = -1e300;
    for (int lag = -FrontEnd::FrameSamples; lag <= FrontEnd::FrameSamples; lag++) {
        double sum = 0;
        for (size_t i = Rate; i < 2 * Rate; i++)
            sum += double(in[i]) * out[size_t(long(i) + lag)];
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// How many samples of a scene with a second's lead-in to keep so that it
// ends in the middle of a word.
size_t InAWord(const Talk& talk)
{
    size_t cut = talk.voiced.size() - Rate / 2;
    while (!talk.voiced[cut])
        cut--;
    return Rate + cut;
}

TEST(FrontEnd, AnyBufferSizesGiveTheSameOutputLinedUpWithTheInput)
{
    Talk talk = Speech(3, 5);
    std::vector<int16_t> in = Scene(talk, -20, -45, 1);
    in.resize(InAWord(talk));
    std::vector<int16_t> whole = Clean(in, in.size());
    EXPECT_LE(std::abs(Lag(in, whole)), 2);  // DelaySamples late, give or take the high-pass
    // What it still held when the input ended comes out too.
    for (size_t at = in.size() - FrontEnd::DelaySamples; at < in.size(); at += 80)
        EXPECT_GT(Power(whole, at, at + 80), Power(in, at, at + 80) / 4) << at;
    for (size_t piece : {1, 7, 159, 160, 161, 800, 4095}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(Clean(in, piece), whole);
    }
}

TEST(FrontEnd, SilenceStaysSilent)
{
    std::vector<int16_t> zeros(3 * Rate);
    std::vector<int16_t> out = Clean(zeros);
    EXPECT_EQ(out, zeros);
    // Also after loud speech and noise that raised what it learned.
    std::vector<int16_t> after = Scene(Speech(2, 6), -3, -30, 1);
    after.insert(after.end(), zeros.begin(), zeros.end());
    out = Clean(after);
    int largest = 0;
    for (size_t i = out.size() - 2 * Rate; i < out.size(); i++)
        largest = std::max(largest, std::abs(int(out[i])));
    EXPECT_LE(largest, 1);
}

// Digital silence is the device giving nothing, not a quiet room: the noise
// after it is still known, and its start is no word to lift the gain for.
// A level change on the way may have dithered it.
TEST(FrontEnd, DigitalSilenceTeachesItNothing)
{
    std::vector<double> noise = Noise(3 * Rate, -40);
    for (int dither : {0, 1}) {
        SCOPED_TRACE(dither ? "dithered" : "exact zeros");
        std::vector<int16_t> in = Samples(noise);
        std::vector<int16_t> gap = dither ? DitheredSilence(Rate) : std::vector<int16_t>(Rate, 0);
        in.insert(in.begin() + 2 * Rate, gap.begin(), gap.end());
        FrontEnd frontEnd;
        std::vector<int16_t> out = Clean(frontEnd, in, 800);
        size_t back = 3 * Rate, soon = back + Rate / 5;
        EXPECT_LT(Power(out, back, soon) * 10, Power(in, back, soon));
        EXPECT_EQ(frontEnd.GainDb(), 0);
    }
}

// Power of s in the talker's first second where its syllables are loud
// (voiced), from lead on.
double VoicedPower(const std::vector<int16_t>& s, const Talk& talk, size_t lead)
{
    double sum = 0;
    size_t n = 0;
    for (size_t t = 0; t < size_t(Rate) && lead + t < s.size(); t++)
        if (talk.voiced[t]) {
            sum += double(s[lead + t]) * s[lead + t];
            n++;
        }
    return n ? sum / double(n) : 0;
}

// Speech with no noise at all, a synthetic voice's, has nothing to take away:
// it comes out whole, whether it starts at once or after digital silence,
// heard in a stream or primed as a recording.
TEST(FrontEnd, SpeechWithoutNoiseComesOutWhole)
{
    Talk talk = Speech(3, 10);
    for (double leadIn : {0.0, 0.5}) {
        std::vector<int16_t> in = Scene(talk, -3, NoNoise, leadIn);
        size_t lead = size_t(leadIn * Rate);
        for (bool prime : {false, true}) {
            SCOPED_TRACE(testing::Message() << "lead-in " << leadIn << " primed " << prime);
            FrontEnd frontEnd;
            if (prime)
                frontEnd.Prime(in.data(), in.size());
            std::vector<int16_t> out = Clean(frontEnd, in, 800);
            double lost = VoicedPower(in, talk, lead) / VoicedPower(out, talk, lead);
            EXPECT_LT(10 * std::log10(lost), 2);  // dB
        }
    }
}

// Speech whose words end in a soft sound: a hiss like an "s", 30 dB under
// the loudest vowels (soft marks it).
struct SoftTalk {
    Talk talk;
    std::vector<bool> soft;
};

SoftTalk SpeechWithSoftSounds(double seconds, unsigned seed)
{
    SoftTalk t{Speech(seconds, seed), {}};
    t.soft.assign(t.talk.wave.size(), false);
    std::vector<double> hiss = Noise(t.talk.wave.size(), -30, 5);
    for (size_t at = 0, zeros = 0; at < t.talk.wave.size(); at++) {
        zeros = t.talk.wave[at] == 0 ? zeros + 1 : 0;
        if (zeros == size_t(0.15 * Rate))  // a pause after a word: its last sound
            for (size_t i = at - size_t(0.13 * Rate); i < at - size_t(0.05 * Rate); i++) {
                t.talk.wave[i] = hiss[i] / Dbfs(0);
                t.soft[i] = true;
            }
    }
    return t;
}

// The soft sounds' power over the vowels', dB, in s where t starts at lead,
// over t's samples from `from` on.
double SoftOverVoicedDb(const std::vector<int16_t>& s, const SoftTalk& t, size_t lead, size_t from)
{
    double voiced = 0, hissed = 0;
    size_t nVoiced = 0, nHissed = 0;
    for (size_t i = from; i < t.talk.wave.size(); i++) {
        double v = double(s[lead + i]) * s[lead + i];
        if (t.soft[i]) {
            hissed += v;
            nHissed++;
        } else if (t.talk.voiced[i]) {
            voiced += v;
            nVoiced++;
        }
    }
    return 10 * std::log10((hissed / double(nHissed)) / (voiced / double(nVoiced)));
}

// A quiet talker's soft sounds are speech too: they come out lifted as much
// as the vowels are, not taken for the room's noise.
TEST(FrontEnd, AQuietTalkersSoftSoundsAreKept)
{
    SoftTalk talk = SpeechWithSoftSounds(8, 11);
    for (double peakDbfs : {-3.0, -20.0, -35.0})
        for (bool prime : {false, true}) {
            SCOPED_TRACE(testing::Message() << peakDbfs << " dBFS" << (prime ? ", primed" : ""));
            // A microphone's own faint noise in a quiet room.
            const size_t lead = Rate * 3 / 2;
            std::vector<int16_t> in = Scene(talk.talk, peakDbfs, -85, 1.5);
            FrontEnd frontEnd;
            if (prime)
                frontEnd.Prime(in.data(), in.size());
            std::vector<int16_t> out = Clean(frontEnd, in, 800);
            // Over the last three seconds, once the gain has settled.
            size_t from = talk.talk.wave.size() - 3 * size_t(Rate);
            EXPECT_GT(SoftOverVoicedDb(out, talk, lead, from),
                      SoftOverVoicedDb(in, talk, lead, from) - 3);  // dB
        }
}

// A muted or noise-gated input that the talkers open, closed for a while
// between their utterances: a loud talker three times, then a quiet one
// twice. The quiet talker is lifted for their second utterance, and their
// soft sounds are kept; a noise that comes with the talker through the gate
// is still known when it opens again, and suppressed from the first word.
TEST(FrontEnd, AnInputClosedBetweenUtterancesHearsEachTalkerAfresh)
{
    SoftTalk loud = SpeechWithSoftSounds(2, 12), quiet = SpeechWithSoftSounds(3, 13);
    const size_t closed = Rate * 3 / 2, lead = Rate / 20, tail = Rate / 2;
    for (double noiseDbfs : {NoNoise, -50.0}) {
        SCOPED_TRACE(noiseDbfs == NoNoise ? "clean" : "noise through the gate");
        // The gate opens a moment before the words and shuts a while after.
        auto opening = [&](const SoftTalk& t, double peakDbfs) {
            std::vector<double> wave = Noise(lead + t.talk.wave.size() + tail, noiseDbfs, 9);
            for (size_t i = 0; i < t.talk.wave.size(); i++)
                wave[lead + i] += t.talk.wave[i] * Dbfs(peakDbfs);
            return Samples(wave);
        };
        std::vector<int16_t> in;
        for (double peakDbfs : {-3, -3, -3, -35}) {
            in.insert(in.end(), closed, 0);
            std::vector<int16_t> said = opening(peakDbfs == -3 ? loud : quiet, peakDbfs);
            in.insert(in.end(), said.begin(), said.end());
        }
        in.insert(in.end(), closed, 0);
        size_t last = in.size();
        std::vector<int16_t> said = opening(quiet, -35);
        in.insert(in.end(), said.begin(), said.end());
        FrontEnd frontEnd;
        std::vector<int16_t> before(in.begin(), in.begin() + long(last));
        frontEnd.Process(before.data(), before.size());  // in place
        EXPECT_GT(frontEnd.GainDb(), 20);  // as the quiet talker opens it again
        std::vector<int16_t> out = Clean(in);
        std::vector<int16_t> lastOut(out.begin() + long(last), out.end());
        if (noiseDbfs == NoNoise) {
            EXPECT_GT(SoftOverVoicedDb(lastOut, quiet, lead, 0), SoftOverVoicedDb(said, quiet, lead, 0) - 3);
        } else {  // from the first word on
            auto firstSecond = [&](const std::vector<int16_t>& s) {
                return SpeechOverPauses(std::vector<int16_t>(s.begin(), s.begin() + Rate), quiet.talk, lead, 0);
            };
            EXPECT_GT(firstSecond(lastOut), firstSecond(said) + 10);
        }
    }
}

// A recording heard whole: the noise in its lead-in is learned before it
// is heard, and a quiet talker is lifted from the first word.
TEST(FrontEnd, PrimingLearnsTheNoiseAndTheTalkerFromTheRecording)
{
    Talk talk = Speech(2.5, 8);
    const size_t lead = Rate / 2;
    struct Case {
        const char* name;
        double peakDbfs, noiseDbfs;
    } cases[] = {{"loud talker in noise", -3, -25}, {"quiet talker in faint noise", -35, -65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> in = Scene(talk, c.peakDbfs, c.noiseDbfs, 0.5);
        FrontEnd primed;
        primed.Prime(in.data(), in.size());
        double lift = std::pow(10, primed.GainDb() / 10);
        std::vector<int16_t> out = Clean(primed, in, 800);
        std::vector<int16_t> fresh = Clean(in);
        // The lead-in, noise only: a tenth of its power at most comes through
        // (lifted as the talker is).
        EXPECT_LT(Power(out, 0, lead) * 10, Power(in, 0, lead) * lift);
        // The first word, quiet or loud, near full scale.
        size_t word = lead + Rate / 2;
        EXPECT_GT(PeakDbfs(out, lead, word), -12);
        EXPECT_GE(PeakDbfs(out, lead, word), PeakDbfs(fresh, lead, word) - 1);
    }
    // Too short to learn from, or nothing at all: no harm done.
    for (size_t count : {0, 1, 159, 160}) {
        SCOPED_TRACE(count);
        std::vector<int16_t> in = Scene(talk, -3, -25, 0.5);
        FrontEnd primed;
        primed.Prime(in.data(), count);
        EXPECT_EQ(Clean(primed, in, 800).size(), in.size());
    }
    FrontEnd primed;
    primed.Prime(nullptr, 1000);
    EXPECT_EQ(primed.GainDb(), 0);
}

// A synthetic voice's recording: digital silence around a quiet talker whose
// first sound is a loud vowel. Nothing but the words is heard, and they stand
// above the quiet room from the first: the talker is lifted.
TEST(FrontEnd, PrimingLiftsAQuietTalkerWithNoRoomAround)
{
    Talk talk = Speech(2.5, 8);
    size_t vowel = size_t(std::find(talk.voiced.begin(), talk.voiced.end(), true) - talk.voiced.begin());
    talk.wave.erase(talk.wave.begin(), talk.wave.begin() + long(vowel));
    talk.voiced.erase(talk.voiced.begin(), talk.voiced.begin() + long(vowel));
    std::vector<int16_t> in = Scene(talk, -35, NoNoise, 0.5);
    FrontEnd primed;
    primed.Prime(in.data(), in.size());
    EXPECT_GT(primed.GainDb(), 20);
}

// Far voices that talk on without a pause are the background, not the
// talker: heard at the microphone after the talker spoke, or as the room of a
// recording, they leave the gain where the talker's own words put it.
TEST(FrontEnd, FarVoicesDoNotMoveTheGain)
{
    const double nearDbfs = -10, farDbfs = -30;
    Talk near = Speech(3, 5), first = Speech(12, 3), second = Speech(12, 4);
    std::vector<double> babble = Noise(first.wave.size(), -75);
    for (size_t i = 0; i < babble.size(); i++)
        babble[i] += (first.wave[i] + second.wave[i]) / 2 * Dbfs(farDbfs);

    // At the microphone: a quiet room, the talker, then the far voices.
    std::vector<double> live = Noise(Rate, -75);
    for (double v : near.wave)
        live.push_back(v * Dbfs(nearDbfs));
    live.insert(live.end(), babble.begin(), babble.end());
    std::vector<int16_t> heard = Samples(live);
    FrontEnd frontEnd;
    size_t before = Rate + near.wave.size() + Rate / 2;
    frontEnd.Process(heard.data(), before);
    double talkerGain = frontEnd.GainDb();
    frontEnd.Process(heard.data() + before, heard.size() - before);
    EXPECT_NEAR(frontEnd.GainDb(), talkerGain, 1);

    // A recording: the far voices before the talker and on under it.
    std::vector<double> wave(babble.begin(), babble.begin() + long(near.wave.size() + 2 * Rate));
    for (size_t i = 0; i < near.wave.size(); i++)
        wave[2 * Rate + i] += near.wave[i] * Dbfs(nearDbfs);
    std::vector<int16_t> recording = Samples(wave);
    FrontEnd primed;
    primed.Prime(recording.data(), recording.size());
    double primedGain = primed.GainDb();
    EXPECT_LT(primedGain, -6 - nearDbfs + 1);
    primed.Process(recording.data(), 2 * Rate);  // up to the talker
    EXPECT_NEAR(primed.GainDb(), primedGain, 1);
}

// The room in a whole recording: a quieter stretch at its start, after any
// digital silence of an input that was still closed, or where the talker
// opened a noise-gated input, after the words until it closed again; but
// never the talker's own first or last sounds.
TEST(FrontEnd, TheRoomIsWhereTheRecordingHearsItWithoutTheTalker)
{
    Talk talk = Speech(2, 4);
    auto speech = [&](double peak) {
        std::vector<double> wave(talk.wave.size());
        for (size_t i = 0; i < wave.size(); i++)
            wave[i] = talk.wave[i] * Dbfs(peak);
        return Samples(wave);
    };
    auto join = [](std::vector<std::vector<int16_t>> parts) {
        std::vector<int16_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<int16_t> closed(Rate * 4 / 10, 0), hiss = Samples(Noise(Rate / 2, -60));
    const std::vector<int16_t> talker = speech(-35), soft = speech(-50);
    const std::vector<int16_t> gated = Samples(Noise(Rate / 2, -55));
    const std::vector<int16_t> dithered = DitheredSilence(closed.size());
    const std::vector<int16_t> softWord(soft.begin(), soft.begin() + Rate / 2);
    // A last vowel held at one level, then dying away as the word ends.
    std::vector<double> vowelWave(Rate * 4 / 10);
    for (size_t i = 0; i < vowelWave.size(); i++) {
        double t = double(i) / Rate, fade = std::clamp((0.4 - t) / 0.1, 0.1, 1.0);
        for (int h = 1; h <= 5; h++)
            vowelWave[i] += std::sin(2 * M_PI * 150 * h * t) / h * fade * Dbfs(-52);
    }
    const std::vector<int16_t> lastVowel = Samples(vowelWave);
    // Far voices start where they cross zero: a few zeros, no closed input.
    std::vector<double> farWave = Speech(1, 9).wave;
    for (double& v : farWave)
        v *= Dbfs(-55);
    const std::vector<int16_t> far = Samples(farWave);
    const size_t none = SIZE_MAX;
    struct Case {
        const char* what;
        std::vector<int16_t> recording;
        size_t from, to;  // where the room lies; from = none: no room
    } cases[] = {
        // A lead-in is the room from where it starts.
        {"a hiss before the talker", join({hiss, talker}), 0, RoomSamples},
        {"a closed input, then a hiss, then the talker", join({closed, hiss, talker}),
         closed.size(), closed.size() + RoomSamples},
        {"far voices before the talker", join({far, talker}), 0, RoomSamples},
        {"a closed input with a digital path's dither, then a hiss, then the talker",
         join({dithered, hiss, talker}), dithered.size(), dithered.size() + RoomSamples},
        {"the talker opens a gated input that hears a noise after the words",
         join({closed, talker, gated, closed}), closed.size() + talker.size(),
         closed.size() + talker.size() + gated.size()},
        {"the talker at once", talker, none, 0},
        {"a closed input that opens with the talker", join({closed, talker}), none, 0},
        {"a closed input that opens with a soft first word", join({closed, softWord, talker}),
         none, 0},
        {"a closed input opened and closed by the talker", join({closed, talker, closed}), none, 0},
        {"a soft last word before the input closes", join({closed, talker, softWord, closed}),
         none, 0},
        {"a held last vowel before the input closes", join({closed, talker, lastVowel, closed}),
         none, 0},
        {"nothing but digital silence", closed, none, 0},
        {"too short to tell", std::vector<int16_t>(hiss.begin(), hiss.begin() + 1000), none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int16_t* room = RoomOf(c.recording.data(), c.recording.size());
        if (c.from == none) {
            EXPECT_EQ(room, nullptr);
        } else {
            ASSERT_NE(room, nullptr);
            EXPECT_GE(room, c.recording.data() + c.from);
            EXPECT_LE(room + RoomSamples, c.recording.data() + c.to);
        }
    }
    EXPECT_EQ(RoomOf(nullptr, 100000), nullptr);
}

using Utterances = std::vector<Utterance>;

Utterances Hear(Hearing hearing, const std::vector<int16_t>& audio, size_t piece, bool prime)
{
    Utterances done;
    if (prime)
        hearing.Prime(audio.data(), audio.size());
    for (size_t at = 0; at < audio.size(); at += piece)
        hearing.Feed(audio.data() + at, std::min(piece, audio.size() - at), done);
    hearing.Finish(done);
    return done;
}

// The chain is the front end, lined up, then the endpointer with the levels
// the front end heard, whatever the buffers. A primed recording is heard
// alike in any buffers too.
TEST(Hearing, IsTheFrontEndThenTheEndpointerInAnyPieces)
{
    Talk talk = Speech(3, 9);
    for (double peak : {-3.0, -35.0}) {
        std::vector<int16_t> in = Scene(talk, peak, peak - 30, 1);
        in.resize(InAWord(talk));
        for (bool prime : {false, true}) {
            SCOPED_TRACE(testing::Message() << "peak " << peak << " primed " << prime);
            Utterances expected;
            if (prime) {
                expected = Hear(Hearing(), in, in.size(), true);
            } else {
                std::vector<double> levels;
                std::vector<int16_t> clean = Clean(in, in.size(), &levels);
                Endpointer endpointer;
                endpointer.InputLevels(levels);
                endpointer.Feed(clean.data(), clean.size(), expected);
                endpointer.Finish(expected);
            }
            ASSERT_FALSE(expected.empty());
            for (size_t piece : {1, 160, 777, 4096, 5000, 100000}) {
                SCOPED_TRACE(piece);
                EXPECT_EQ(Hear(Hearing(), in, piece, prime), expected);
            }
        }
    }
}

// A room's steady noise that swells by a few dB comes out of the suppressor,
// which learned it, as a burst far over the background; in the input it
// rose no more than a swell does. It is no utterance, and a talker who
// speaks while it lasts is heard in one, from the first word.
TEST(Hearing, ANoiseThatSwellsIsNoSpeech)
{
    const size_t second = Rate;
    const Talk talk = Speech(1.2, 3);
    for (double swellDb : {2.0, 3.0}) {
        SCOPED_TRACE(swellDb);
        std::vector<double> wave = Noise(5 * second, -45);
        for (size_t i = 2 * second; i < 4 * second; i++)
            wave[i] *= std::pow(10, swellDb / 20);
        EXPECT_TRUE(Hear(Hearing(), Samples(wave), 800, false).empty());
        for (size_t i = 0; i < talk.wave.size(); i++)
            wave[2 * second + second / 2 + i] += talk.wave[i] * Dbfs(-20);
        Utterances heard = Hear(Hearing(), Samples(wave), 800, false);
        ASSERT_FALSE(heard.empty());
        for (const Utterance& u : heard)
            EXPECT_EQ(u.number, heard.back().number);
        EXPECT_TRUE(heard.back().whole);
        EXPECT_GE(heard.back().audio.size(), talk.wave.size());
    }
}

}  // namespace
