#include "speech/frontend.h"

#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>

static const int Rate = 16000;
static const double HighPassHz = 100;
static const int NoiseSuppressDb = -40;  // beat -25 and -15 once the noise was learned
// The suppressor misjudges audio without any noise (a synthetic voice, digital
// silence around it) and eats into the speech. A floor of white noise at about
// -68 dBFS, what a quiet microphone has anyway, keeps it steady, and it takes
// the floor away again. Its peak, in samples:
static const double FloorNoise = 32;
// Prime: how often the suppressor hears the room's lead-in, and how far under
// the recording's loudest stretch that must be.
static const int LeadInRepeats = 5;
static const double LeadInBelowDb = 6;
static const double SteadyDb = 4;  // its loudest 10 ms over its mean
static const double TailDipDb = 6;  // its mean over its quietest 10 ms, after the talker
static const long ClosedSamples = FrontEnd::FrameSamples;  // digital silence in a row: an input still closed
static const int ReopenFrames = 100;  // 1 s closed: the talk is over
static const size_t MaxOpeningSamples = size_t(Endpointer::MaxSpeechFrames) * FrontEnd::FrameSamples;

// The gain, in the endpointer's dB (0: silence, 90.3: full scale). A word is
// a run of frames well above the background; longer runs are a noise the
// suppressor has not learned yet, and until it has heard a second nothing
// it lets through says anything about the talker.
static const double FullScaleDb = 90.3;
static const double TargetPeakDb = FullScaleDb - 6;
static const double SpeechMarginDb = 15;
static const double MinSpeechDb = 35;     // about -55 dBFS
static const int MinWordFrames = 5;       // shorter is a click or a key
static const int MaxWordFrames = 300;     // 3 s
static const int LearnFrames = 100;       // 1 s
static const double RiseDb = 0.25;        // per frame of a word, once it ended
static const double FallDb = 1;           // per frame within a word; the limit below acts at once
static const double PeakDecayDb = 0.05;   // per frame of a word: a talker turning quieter
static const double FloorRiseDb = 0.1;    // per frame

namespace {

struct Coefficients {
    double b0, b1, b2, a1, a2;
};

// Second order Butterworth: -3 dB at 100 Hz, -12 dB at 50 Hz hum.
const Coefficients& HighPass()
{
    static const Coefficients c = [] {
        const double pi = 3.14159265358979323846;
        double w = 2 * pi * HighPassHz / Rate;
        double alpha = std::sin(w) / std::sqrt(2.0);
        double a0 = 1 + alpha;
        double cosw = std::cos(w);
        return Coefficients{(1 + cosw) / 2 / a0, -(1 + cosw) / a0, (1 + cosw) / 2 / a0,
                            -2 * cosw / a0, (1 - alpha) / a0};
    }();
    return c;
}

int16_t Saturate(double v)
{
    return int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

double TargetGainDb(double speechPeakDb)
{
    return std::clamp(TargetPeakDb - speechPeakDb, 0.0, double(FrontEnd::MaxGainDb));
}

}  // namespace

void FrontEnd::Release::operator()(SpeexPreprocessState_* state) const
{
    speex_preprocess_state_destroy(state);
}

FrontEnd::FrontEnd()
{
    NewSuppressor();
    input_.closed = ReopenFrames;
}

// A suppressor that knows no noise yet.
void FrontEnd::NewSuppressor()
{
    suppressor_.reset(speex_preprocess_state_init(FrameSamples, Rate));
    int on = 1, off = 0, suppress = NoiseSuppressDb;
    speex_preprocess_ctl(suppressor_.get(), SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(suppressor_.get(), SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppress);
    // Its gain lets other talkers through. Its voice detector stays off as it
    // starts (asking for that only prints a warning): the endpointer finds speech.
    speex_preprocess_ctl(suppressor_.get(), SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(suppressor_.get(), SPEEX_PREPROCESS_SET_DEREVERB, &off);
}

void FrontEnd::Process(int16_t* samples, size_t count, std::vector<double>* inputLevels)
{
    if (!samples)
        return;
    while (count > 0) {
        size_t n = std::min(count, size_t(FrameSamples - fill_));
        for (size_t i = 0; i < n; i++) {
            int16_t heard = samples[i];
            samples[i] = out_[size_t(fill_) + i];
            in_[size_t(fill_) + i] = heard;
        }
        fill_ += int(n);
        samples += n;
        count -= n;
        if (fill_ == FrameSamples) {
            Frame(inputLevels);
            fill_ = 0;
        }
    }
}

void FrontEnd::Flush(std::vector<int16_t>& tail, std::vector<double>* inputLevels)
{
    int rest = fill_;
    tail.insert(tail.end(), out_.begin() + rest, out_.end());
    std::fill(in_.begin() + rest, in_.end(), int16_t(0));
    Frame(inputLevels);
    tail.insert(tail.end(), out_.begin(), out_.end());
    if (rest > 0) {
        in_.fill(0);
        Frame(inputLevels);
        tail.insert(tail.end(), out_.begin(), out_.begin() + rest);
    }
    out_.fill(0);
    fill_ = 0;
}

// Digital silence: exact zeros, or the dither a level change on the way
// adds to them.
static bool Closed(int16_t x)
{
    return x >= -1 && x <= 1;
}

const int16_t* RoomOf(const int16_t* samples, size_t count)
{
    if (!samples)
        return nullptr;
    // A muted or noise-gated input hands on digital silence until it opens
    // and after it closed: the room is what it hears while open. A few zeros
    // are only where a faint room's sound, or far voices, cross zero: not an
    // input that opened or closed.
    auto sound = [](int16_t x) { return !Closed(x); };
    const int16_t* open = std::find_if(samples, samples + count, sound);
    if (open - samples < ClosedSamples)
        open = samples;
    const int16_t* close = std::find_if(std::make_reverse_iterator(samples + count),
                                        std::make_reverse_iterator(open), sound).base();
    if (samples + count - close < ClosedSamples)
        close = samples + count;
    // The room is where it is clearly quieter than the loudest stretch of
    // the recording: first the lead-in; one that starts with speech at once
    // has none.
    const size_t frame = FrontEnd::FrameSamples, lead = RoomSamples / frame;
    const size_t frames = size_t(close - open) / frame;
    if (frames < lead)
        return nullptr;
    std::vector<double> energy(frames);
    for (size_t f = 0; f < frames; f++)
        for (size_t i = 0; i < frame; i++)
            energy[f] += double(open[f * frame + i]) * open[f * frame + i];
    double sum = 0, loudest = 0, leadIn = 0;
    for (size_t f = 0; f < frames; f++) {
        sum += energy[f] - (f >= lead ? energy[f - lead] : 0);
        if (f + 1 == lead)
            leadIn = sum;
        loudest = std::max(loudest, sum);
    }
    const double tail = sum;  // the last stretch before the input closed
    auto db = [&](double e) { return 10 * std::log10(e / double(RoomSamples) + 1); };
    // Next to where an input opened or closed, the talker may have opened or
    // closed it: there the stretch is the room only if it is steady, as a
    // talker's first and last sounds are not.
    auto steady = [&](size_t first, double stretch) {
        double top = *std::max_element(energy.begin() + long(first), energy.begin() + long(first + lead));
        return db(top * double(lead)) - db(stretch) <= SteadyDb;
    };
    if (db(loudest) - db(leadIn) >= LeadInBelowDb && (open == samples || steady(0, leadIn)))
        return open;
    // After the words the input may still hear the room until it closes (a
    // noise-gated input that the talker opened) or the recording ends: where
    // the lead-in has none, the room is there. A talker's last syllable can
    // hold its level for a while too, but it dips deeper than a room does.
    const size_t last = frames - lead;
    double dip = *std::min_element(energy.begin() + long(last), energy.end());
    if (db(loudest) - db(tail) >= LeadInBelowDb && steady(last, tail) &&
        db(tail) - db(dip * double(lead)) <= TailDipDb)
        return open + last * frame;
    return nullptr;
}

// The levels the gain follows are measured as the endpointer measures its frames.
static_assert(FrontEnd::FrameSamples == Endpointer::FrameSamples);

void FrontEnd::LearnNoise(const int16_t* room)
{
    // Without a lead-in the suppressor hears a quiet room instead, so as not
    // to take the first word for the noise.
    const std::array<int16_t, FrameSamples> silence{};
    std::array<int16_t, FrameSamples> thrownAway;
    for (int pass = 0; pass < LeadInRepeats; pass++)
        for (size_t f = 0; f < RoomSamples / FrameSamples; f++) {
            Suppress(room ? room + f * FrameSamples : silence.data(), thrownAway.data());
            level_.heard.Add(FrameDb(thrownAway.data(), level_.applied));
        }
    level_.outside = level_.heard;
    // The background the talker's words stand over is that room: not the
    // first sound after it, which may be a word's loud vowel.
    level_.floorDb = level_.heard.Percentile(50);
    // The recording starts afresh, not where the last pass ended, and what
    // the suppressor lets through already tells of the talker.
    highPass_ = Biquad();
    heard_ = LearnFrames;
}

const int16_t* FrontEnd::Prime(const int16_t* samples, size_t count)
{
    if (!samples)
        return nullptr;
    // The talker's level from a front end primed alike that hears it all
    // once; then the suppressor learns the room at the gain the talker gets.
    // A recording shorter than a lead-in teaches the suppressor nothing.
    FrontEnd ahead;
    bool learnRoom = count >= RoomSamples;
    const int16_t* room = learnRoom ? RoomOf(samples, count) : nullptr;
    if (learnRoom)
        ahead.LearnNoise(room);
    for (size_t at = 0; at + FrameSamples <= count; at += FrameSamples) {
        std::copy(samples + at, samples + at + FrameSamples, ahead.in_.begin());
        ahead.Frame(nullptr);
    }
    ahead.WordEnded();
    if (ahead.level_.speechPeakDb >= 0) {
        LastSecond heard = level_.outside;  // as this one heard the room
        level_ = ahead.level_;
        level_.heard = level_.outside = heard;
        level_.talk = level_.pause = 0;
        level_.gainDb = TargetGainDb(level_.speechPeakDb);
        level_.applied = std::pow(10, level_.gainDb / 20);
        level_.loud = 0;
    }
    if (learnRoom)
        LearnNoise(room);
    return room;
}

// The talker is lifted before the suppressor, not after it: the suppressor
// judges each band against a noise floor of its own that does not scale with
// the input, and so ate into a quiet talker's soft sounds.
double FrontEnd::Suppress(const int16_t* in, int16_t* out)
{
    const Coefficients& c = HighPass();
    Biquad& s = highPass_;
    std::array<double, FrameSamples> filtered;
    double peak = 0, energy = 0;
    for (int i = 0; i < FrameSamples; i++) {
        double x = in[i];
        double y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
        if (std::fabs(y) < 1e-9)
            y = 0;  // no denormals after a long silence
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        filtered[size_t(i)] = y;
        peak = std::max(peak, std::fabs(y));
        energy += y * y;
    }
    // The gain moves smoothly across the frame, never so far that a peak clips.
    Level& l = level_;
    double limit = peak > 0 ? 32767.0 / peak : 1e9;
    double start = std::min(l.applied, limit);
    double end = std::min(std::pow(10, l.gainDb / 20), limit);
    for (int i = 0; i < FrameSamples; i++) {
        double gain = start + (end - start) * (i + 1) / FrameSamples;
        double floor = Random();
        out[i] = Saturate(filtered[size_t(i)] * gain + FloorNoise * (floor - Random()));
    }
    l.applied = end;
    speex_preprocess_run(suppressor_.get(), out);
    return 10 * std::log10(energy / FrameSamples + 1);
}

// Uniform in [0, 1), the same sequence for every front end.
double FrontEnd::Random()
{
    random_ = random_ * 1664525u + 1013904223u;
    return double(random_ >> 8) / double(1u << 24);
}

// Digital silence (a device that gives nothing, the gaps Wine's capture
// leaves, a muted input) is no sound of the room: neither the suppressor nor
// the gain learns from it, so that the noise after it is still known.
void FrontEnd::Frame(std::vector<double>* inputLevels)
{
    bool silent = std::all_of(in_.begin(), in_.end(), Closed);
    FollowInput(silent);
    if (silent && heldSilent_) {
        out_.fill(0);
        if (inputLevels)
            inputLevels->push_back(0);
        return;
    }
    double inputDb = Suppress(in_.data(), out_.data());
    if (!silent)
        heard_ = std::min(heard_ + 1, LearnFrames);
    if (inputLevels)
        inputLevels->push_back(inputDb);
    Listen(out_.data(), !heldSilent_);
    heldSilent_ = silent;
}

// A muted or noise-gated input that stays closed between utterances lets the
// front end hear little but the talkers' words. The suppressor comes to take
// their soft sounds for the noise, and the gain, which learns from nothing
// while the input is closed, slides slowly from the loudest talker: a quieter
// talker next is eaten into. Where a talker opened the input for no longer
// than an utterance and it then stayed closed for a second, the next opening
// may be anyone's: it is met as a recording heard whole (Prime) is, the
// suppressor hearing again the room of the last opening, or a quiet one, and
// the gain the one that talker's words wanted. An input open without a
// talker (a gap in the capture of an open room) heard the room for itself.
void FrontEnd::FollowInput(bool closed)
{
    Input& input = input_;
    if (closed && input.closed >= ReopenFrames)
        return;  // still closed
    if (!closed && input.closed >= ReopenFrames) {
        if (input.reopenWith != Input::Room::Kept) {
            // Afresh: what it knew was heard at another gain, and it would
            // follow the change only slowly.
            NewSuppressor();
            LearnNoise(input.reopenWith == Input::Room::Heard ? input.room.data() : nullptr);
        }
        input.heard.assign(size_t(FrameSamples), 0);  // where it opened
        input.wordsPeakDb = -1;
    }
    input.closed = closed ? input.closed + 1 : 0;
    if (input.closed < ReopenFrames) {
        if (!input.openLong)
            input.heard.insert(input.heard.end(), in_.begin(), in_.end());
        if (input.heard.size() > MaxOpeningSamples) {
            input.openLong = true;
            input.heard.clear();
        }
        return;
    }
    // It closed a second ago: the talk is over.
    WordEnded();
    level_.talk = level_.pause = 0;
    if (input.openLong) {
        input.reopenWith = Input::Room::Kept;
    } else {
        // The room: heard in this opening, or else in an earlier one.
        const int16_t* room = RoomOf(input.heard.data(), input.heard.size());
        if (room) {
            std::copy(room, room + RoomSamples, input.room.begin());
            input.reopenWith = Input::Room::Heard;
        } else if (input.reopenWith == Input::Room::Kept && input.wordsPeakDb >= 0) {
            input.reopenWith = Input::Room::Quiet;
        }
        if (input.wordsPeakDb >= 0) {
            level_.speechPeakDb = input.wordsPeakDb;
            level_.gainDb = TargetGainDb(level_.speechPeakDb);
        }
    }
    input.heard.clear();
    input.openLong = false;
}

void FrontEnd::Listen(const int16_t* frame, bool learn)
{
    if (!learn) {
        WordEnded();
        return;
    }
    int peak = 0;
    for (int i = 0; i < FrameSamples; i++)
        peak = std::max(peak, std::abs(int(frame[i])));
    Follow(FrameDb(frame, level_.applied), 20 * std::log10(peak / level_.applied + 1.0));
}

// The background and the talker's words, from a frame the suppressor let
// through: its level and its peak as they came in, before the gain.
void FrontEnd::Follow(double db, double peakDb)
{
    Level& l = level_;
    if (l.floorDb < 0)
        l.floorDb = db;
    // Far voices have words of their own; the talker's stand above them.
    double peaks = l.outside.Full() ? l.outside.Percentile(95) + Endpointer::OverPeaksDb : 0;
    if (heard_ >= LearnFrames && db > std::max({l.floorDb + SpeechMarginDb, MinSpeechDb, peaks})) {
        l.wordPeakDb = l.loud ? std::max(l.wordPeakDb, peakDb) : peakDb;
        l.wordQuietestDb = l.loud ? std::min(l.wordQuietestDb, db) : db;
        l.loud++;
        // Within a word the gain only falls: a louder talker.
        double target = TargetGainDb(std::max(l.wordPeakDb, l.speechPeakDb));
        if (l.loud >= MinWordFrames && target < l.gainDb)
            l.gainDb = std::max(target, l.gainDb - FallDb);
        if (l.loud > MaxWordFrames) {
            // Never a pause: a noise not learned yet, now the background.
            l.floorDb = l.wordQuietestDb;
            l.loud = 0;
        }
    } else {
        WordEnded();
    }
    FollowTalk(db);
    // The background follows quiet frames down at once and rises slowly.
    if (db < l.floorDb)
        l.floorDb = db;
    else
        l.floorDb += std::min(FloorRiseDb, (db - l.floorDb) * 0.05);
}

// Talk runs from a word until a pause as long as the one that ends an
// utterance; what was heard outside it tells the background's loud moments.
// Talk that never pauses for as long as an utterance may last is far voices:
// the background, and nothing it taught the gain holds.
void FrontEnd::FollowTalk(double db)
{
    Level& l = level_;
    l.heard.Add(db);
    if (l.loud > 0)
        l.pause = 0;
    else if (l.talk > 0 && ++l.pause >= Endpointer::EndFrames)
        l.talk = 0;
    if (l.talk == 0 && l.loud > 0) {
        l.talkPeakDb = l.speechPeakDb;
        l.talkGainDb = l.gainDb;
    }
    if (l.talk > 0 || l.loud > 0)
        l.talk++;
    else
        l.outside.Add(db);
    if (l.talk > Endpointer::MaxSpeechFrames) {
        l.outside = l.heard;
        l.talk = l.loud = 0;
        l.speechPeakDb = l.talkPeakDb;
        l.gainDb = l.talkGainDb;
    }
}

// A word ended: the talker's level takes its peak in, and the gain moves
// towards the one that brings that level to the target.
void FrontEnd::WordEnded()
{
    Level& l = level_;
    int frames = l.loud;
    l.loud = 0;
    if (frames < MinWordFrames)
        return;
    input_.wordsPeakDb = std::max(input_.wordsPeakDb, l.wordPeakDb);
    l.speechPeakDb = l.speechPeakDb < 0
                         ? l.wordPeakDb
                         : std::max(l.wordPeakDb, l.speechPeakDb - PeakDecayDb * frames);
    l.gainDb = std::min(TargetGainDb(l.speechPeakDb), l.gainDb + RiseDb * frames);
}
