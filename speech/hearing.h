// What the listening chain hears: the front end cleans the audio, the
// endpointer cuts the utterances out of it. The microphone's stream and a
// recording from say --wav both go through one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "speech/endpoint.h"
#include "speech/frontend.h"

class Hearing {
public:
    // Without the front end the endpointer hears the audio as it came.
    explicit Hearing(bool clean = true);

    // A recording heard whole: the front end learns from it (see
    // FrontEnd::Prime), and the chain hears the room before it (the
    // recording's lead-in, or a quiet one), as a microphone would have.
    // Before the first Feed.
    void Prime(const int16_t* samples, size_t count);
    // Feeds audio in buffers of any size; appends each utterance that ended to done.
    void Feed(const int16_t* samples, size_t count, std::vector<Utterance>& done);
    // The input ended: what the front end still held is heard, and an
    // utterance in progress ends here.
    void Finish(std::vector<Utterance>& done);
    bool InSpeech() const { return endpointer_.InSpeech(); }
    // Loudness as the endpointer heard it since the last call, 0 to 100.
    int TakeLevel() { return endpointer_.TakeLevel(); }

private:
    void Hear(const int16_t* samples, size_t count, std::vector<Utterance>& done);

    std::optional<FrontEnd> frontEnd_;
    Endpointer endpointer_;
    std::vector<int16_t> buffer_;
    // The input's level of each frame the front end cleaned: the endpointer
    // tells speech from a swell of the noise by them.
    std::vector<double> levels_;
    size_t delay_ = FrontEnd::DelaySamples;  // the front end's first samples: silence it adds
};
