#include "speech/endpoint.h"

#include <algorithm>
#include <array>
#include <cmath>

// Speech must stand this far above the background, and above a level that
// even a quiet room's microphone does not reach by itself (about -60 dBFS).
static const double MarginDb = 10;
static const double FirstMarginDb = 20;
static const double MinSpeechDb = 30;
static const double EndHysteresisDb = 3;
// Pre-roll frames this close to the background, this far under the onset,
// or under a babble's loud moments are silence, hiss or far voices: an
// utterance starts at the first frame above all three, less two frames for a
// soft first sound.
static const double SoftSoundDb = 6;
// A noise suppressor that learned a steady noise lets a swell of it of a few
// dB through as a burst far over the background. Speech also rises this far
// over the loud moments of the room's last second in the input itself,
// before the front end cleaned it; a swell of the noise does not.
static const double OverInputPeaksDb = 2;
static const double UnderOnsetDb = 25;

double FrameDb(const int16_t* frame, double gain)
{
    double sum = 0;
    for (int i = 0; i < Endpointer::FrameSamples; i++)
        sum += double(frame[i]) * frame[i];
    return 10 * std::log10(sum / Endpointer::FrameSamples / (gain * gain) + 1);
}

void Endpointer::Feed(const int16_t* samples, size_t count, std::vector<Utterance>& done)
{
    for (size_t i = 0; i < count; i++) {
        pending_.push_back(samples[i]);
        if (pending_.size() == FrameSamples) {
            Frame(pending_.data(), done);
            pending_.clear();
        }
    }
}

void Endpointer::Finish(std::vector<Utterance>& done)
{
    if (speech_) {
        audio_.insert(audio_.end(), pending_.begin(), pending_.end());
        End(audio_.size(), done);
    }
    pending_.clear();
    audio_.clear();
    preRollDb_.clear();
    inputs_.clear();
    loud_ = above_ = 0;
}

void Endpointer::End(size_t keep, std::vector<Utterance>& done)
{
    int spoken = frames_ - quiet_;
    if (spoken >= MinSpeechFrames) {
        audio_.resize(std::min(keep, audio_.size()));
        done.push_back({std::move(audio_), number_, true});
    }
    audio_.clear();
    speech_ = false;
    loud_ = quiet_ = frames_ = 0;
}

void Endpointer::Start(double db)
{
    // The onset is where the frames first stood out, though the input may
    // have risen enough to tell them from a swell of the noise only later.
    auto first = preRollDb_.end() - long(std::min<size_t>(above_, preRollDb_.size()));
    double onset = *std::max_element(first, first + StartFrames);
    double soft = std::max({floor_ + SoftSoundDb, onset - UnderOnsetDb, peaks_});
    size_t from = 0;
    while (from < preRollDb_.size() && preRollDb_[from] < soft)
        from++;
    from -= std::min<size_t>(from, 2);
    audio_.erase(audio_.begin(), audio_.begin() + from * FrameSamples);
    preRollDb_.clear();
    speech_ = true;
    quietest_ = db;
    frames_ = loud_;
    above_ = 0;
    quiet_ = 0;
    number_++;
}

double LastSecond::Percentile(int percent) const
{
    std::array<double, Frames> sorted = levels;
    auto at = sorted.begin() + Frames * percent / 100;
    std::nth_element(sorted.begin(), at, sorted.end());
    return *at;
}

double LastSecond::Background(int percent) const
{
    return Full() ? Percentile(percent)
                  : *std::min_element(levels.begin(), levels.begin() + long(heard));
}

void Endpointer::Learn(const int16_t* samples, size_t count)
{
    for (size_t at = 0; samples && at + FrameSamples <= count; at += FrameSamples)
        LearnBackground(FrameDb(samples + at), false);
}

void Endpointer::InputLevels(const std::vector<double>& levels, bool learn)
{
    if (learn)
        for (double db : levels)
            LearnInput(db);
    else
        inputs_.insert(inputs_.end(), levels.begin(), levels.end());
}

// Unlike the background's peaks, these learn from a possible onset too: a
// swell of the noise rises slowly, and the bar must rise with it. Measured
// leaving onset frames out: in noise that swells at 10 dB SNR, phrases were
// cut and missed more often (tuning half 61.9 -> 52.4% right, wrong 2.4 ->
// 4.8%), and nothing was gained elsewhere.
void Endpointer::LearnInput(double db)
{
    inputBackground_.Add(db);
    inputPeaks_ = inputBackground_.Background(90);
}

void Endpointer::LearnBackground(double db, bool onset)
{
    // The background is a low share of the last second's levels: it follows
    // a steady noise, and a babble of far voices stands as much under it as
    // over it. Until a second was heard, it is the quietest frame: speech may
    // have come with the first one.
    background_.Add(db);
    floor_ = background_.Background(30);
    // A babble of far voices has loud moments of its own; a talker nearer
    // the microphone is louder still. What may be a talker's onset does not
    // tell.
    if (onset)
        return;
    outside_.Add(db);
    if (outside_.Full())
        peaks_ = outside_.Percentile(95);
}

int Endpointer::TakeLevel()
{
    int level = loudest_ >= 0 ? loudest_ : level_;
    loudest_ = -1;
    return level;
}

void Endpointer::Frame(const int16_t* frame, std::vector<Utterance>& done)
{
    double db = FrameDb(frame);
    level_ = int(std::lround(std::clamp(db / 90.3 * 100, 0.0, 100.0)));
    loudest_ = std::max(loudest_, level_);
    // Until the background is known, the quietest frame may be a dip in a
    // babble of far voices: speech must stand out more.
    double margin = background_.Full() ? MarginDb : FirstMarginDb;
    double start = std::max({floor_ + margin, peaks_ + OverPeaksDb, MinSpeechDb});
    double input = db;
    if (!inputs_.empty()) {
        input = inputs_.front();
        inputs_.pop_front();
    }
    audio_.insert(audio_.end(), frame, frame + FrameSamples);
    if (!speech_) {
        bool stands = db > start && background_.heard >= LearnFrames;
        above_ = stands ? above_ + 1 : 0;
        loud_ = stands && input > inputPeaks_ + OverInputPeaksDb ? loud_ + 1 : 0;
        LearnBackground(db, above_ > 0);
        LearnInput(input);
        preRollDb_.push_back(db);
        size_t keep = size_t(PreRollFrames + std::min(above_, PreRollFrames)) * FrameSamples;
        if (audio_.size() > keep)
            audio_.erase(audio_.begin(), audio_.end() - keep);
        if (preRollDb_.size() > audio_.size() / FrameSamples)
            preRollDb_.erase(preRollDb_.begin(),
                             preRollDb_.end() - audio_.size() / FrameSamples);
        if (loud_ >= StartFrames)
            Start(db);
        return;
    }
    frames_++;
    quietest_ = std::min(quietest_, db);
    // Speech dips between its sounds; a noise or a babble that went on for
    // two seconds and did not dip in the last one is the background, and the
    // floor rises to it. A command said in one breath takes a second or more:
    // its dips, not its loud sounds, say where the floor is.
    background_.Add(db);
    if (frames_ >= 2 * BackgroundFrames && background_.Full())
        floor_ = std::max(floor_, background_.Percentile(10));
    quiet_ = db < start - EndHysteresisDb ? quiet_ + 1 : 0;
    if (quiet_ == PauseFrames && frames_ - quiet_ >= MinSpeechFrames) {
        size_t keep = audio_.size() - size_t(quiet_ - PostRollFrames) * FrameSamples;
        done.push_back({std::vector<int16_t>(audio_.begin(), audio_.begin() + keep), number_, false});
    }
    if (quiet_ >= EndFrames)
        End(audio_.size() - size_t(quiet_ - PostRollFrames) * FrameSamples, done);
    else if (frames_ >= MaxSpeechFrames) {
        // Never a pause: what sounded like speech is the background itself.
        floor_ = std::max(floor_, quietest_);
        background_.levels.fill(floor_);
        End(audio_.size(), done);
    }
}

std::vector<Pauses::Span> Pauses::Spans(const Utterance& piece)
{
    size_t size = piece.audio.size();
    if (piece.number != number_ || !piece.number) {
        number_ = piece.number;
        paused_ = decoded_ = 0;
    }
    // The utterance ended with no words after its last pause: heard as before.
    if (piece.whole && decoded_ == size && size)
        return {{0, size, false, true}};
    bool since = paused_ && paused_ < size;
    std::vector<Span> spans;
    if (!piece.whole || since)
        spans.push_back({0, size, true, false});
    if (since)
        spans.push_back({paused_, size, true, false});
    if (piece.whole)
        spans.push_back({0, size, false, since});
    else
        paused_ = size;
    decoded_ = size;
    return spans;
}
