// Finds utterances in a stream of 16 kHz mono audio: where speech starts
// (loud enough above the background for long enough) and where it ends (a
// pause longer than one between words).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The microphone hands audio on in buffers of this many samples (50 ms): the
// end of speech is seen up to one buffer late.
constexpr int CaptureBufferSamples = 800;

class Endpointer {
public:
    static constexpr int FrameSamples = 160;  // 10 ms
    static constexpr int PreRollFrames = 25;  // kept before the onset: soft first sounds
    static constexpr int StartFrames = 6;     // loud frames in a row that start speech
    static constexpr int EndFrames = 22;      // quiet frames that end it
    static constexpr int PostRollFrames = 10; // kept after the last loud frame
    static constexpr int MinSpeechFrames = 15;  // shorter bursts are clicks, not words
    static constexpr int MaxSpeechFrames = 800; // longer is no command: cut and hand on

    // Feeds audio; appends each utterance that ended to done.
    void Feed(const int16_t* samples, size_t count, std::vector<std::vector<int16_t>>& done);
    // The input ended: an utterance in progress ends here.
    void Finish(std::vector<std::vector<int16_t>>& done);
    bool InSpeech() const { return speech_; }
    // Loudness of the last frame, 0 (silence) to 100 (full scale).
    int Level() const { return level_; }

private:
    void Frame(const int16_t* frame, std::vector<std::vector<int16_t>>& done);
    void End(size_t keep, std::vector<std::vector<int16_t>>& done);

    std::vector<int16_t> pending_;  // part of a frame
    std::vector<int16_t> audio_;    // pre-roll, or the utterance so far
    std::vector<double> preRollDb_; // level of each frame of the pre-roll
    double floor_ = 30;             // background level, dB
    bool speech_ = false;
    int loud_ = 0;    // loud frames in a row
    int quiet_ = 0;   // quiet frames in a row, in speech
    int frames_ = 0;  // frames since the utterance started
    int level_ = 0;
    double quietest_ = 0;  // lowest frame level in this utterance, dB
};
