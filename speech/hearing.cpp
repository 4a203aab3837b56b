#include "speech/hearing.h"

#include <algorithm>

// The front end works in place: audio is copied in pieces of this size.
static const size_t PieceSamples = 4096;
static const size_t RoomBeforeSamples = 19200;  // 1.2 s: the endpointer has learned the background

Hearing::Hearing(bool clean)
{
    if (clean)
        frontEnd_.emplace();
}

void Hearing::Prime(const int16_t* samples, size_t count)
{
    // A recording starts where a microphone would have heard the room for a
    // while: the endpointer knows the background before the speech, which
    // may begin at once. The room is where the recording has it, or a quiet one.
    const int16_t* heard = frontEnd_ ? frontEnd_->Prime(samples, count) : RoomOf(samples, count);
    std::vector<int16_t> room(RoomBeforeSamples);
    for (size_t i = 0; heard && i < room.size(); i++)
        room[i] = heard[i % RoomSamples];
    if (frontEnd_) {
        levels_.clear();
        frontEnd_->Process(room.data(), room.size(), &levels_);
        endpointer_.InputLevels(levels_, true);
    }
    endpointer_.Learn(room.data(), room.size());
}

void Hearing::Feed(const int16_t* samples, size_t count, std::vector<Utterance>& done)
{
    if (!samples)
        return;
    if (!frontEnd_) {
        endpointer_.Feed(samples, count, done);
        return;
    }
    for (size_t at = 0; at < count; at += PieceSamples) {
        size_t n = std::min(PieceSamples, count - at);
        buffer_.assign(samples + at, samples + at + n);
        levels_.clear();
        frontEnd_->Process(buffer_.data(), n, &levels_);
        endpointer_.InputLevels(levels_);
        Hear(buffer_.data(), n, done);
    }
}

void Hearing::Finish(std::vector<Utterance>& done)
{
    if (frontEnd_) {
        buffer_.clear();
        levels_.clear();
        frontEnd_->Flush(buffer_, &levels_);
        endpointer_.InputLevels(levels_);
        Hear(buffer_.data(), buffer_.size(), done);
        delay_ = FrontEnd::DelaySamples;
    }
    endpointer_.Finish(done);
}

void Hearing::Hear(const int16_t* samples, size_t count, std::vector<Utterance>& done)
{
    size_t skip = std::min(delay_, count);
    delay_ -= skip;
    endpointer_.Feed(samples + skip, count - skip, done);
}
