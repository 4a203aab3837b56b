// Cleans 16 kHz mono audio before the endpointer hears it: hum, rumble and DC
// filtered out, steady noise suppressed, a quiet talker lifted to the level a
// loud one has. It learns the noise as it goes, so it runs on the capture
// stream all the time, in speech and out of it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "speech/endpoint.h"

struct SpeexPreprocessState_;

// Where a whole recording holds the room without the talker: a stretch of
// RoomSamples clearly quieter than its loudest one, at its start (after any
// digital silence) or, where it has none there (the talker opened a
// noise-gated input), at its end, before the input closed again; nullptr
// when there is none.
constexpr size_t RoomSamples = 4800;  // 0.3 s
const int16_t* RoomOf(const int16_t* samples, size_t count);

class FrontEnd {
public:
    static constexpr int FrameSamples = 160;  // 10 ms: the suppressor learns faster than with 20
    // Audio comes out this many samples (20 ms) after it went in; the first
    // out are silence. A frame is cleaned once it is whole, and the suppressor
    // gives it back when the next has come (its frames overlap).
    static constexpr int DelaySamples = 2 * FrameSamples;
    static constexpr int MaxGainDb = 24;  // x16: a -35 dBFS talker comes out near -11 dBFS

    FrontEnd();

    // Cleans count samples in place; buffers may have any size. Appends to
    // inputLevels, if given, the level of each frame that came in whole (dB
    // as FrameDb, before the gain and the suppressor); its cleaned frame goes
    // out DelaySamples after it.
    void Process(int16_t* samples, size_t count, std::vector<double>* inputLevels = nullptr);
    // The input ended: appends the DelaySamples still held back (cleaned with
    // silence after them) and starts over as if nothing was held.
    void Flush(std::vector<int16_t>& tail, std::vector<double>* inputLevels = nullptr);
    // For a whole recording that did not come through the running stream: the
    // suppressor learns the noise from its lead-in, and the gain the talker's
    // level from all of it, as the stream would have from what came before.
    // Process then runs on the whole recording. Returns the room it learned
    // (a RoomOf), or nullptr for a quiet one.
    const int16_t* Prime(const int16_t* samples, size_t count);

    double GainDb() const { return level_.gainDb; }

private:
    struct Release {
        void operator()(SpeexPreprocessState_* state) const;
    };
    struct Biquad {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    // The slow gain, before the suppressor. It follows the talker's words (runs
    // of loud frames), never a quiet room, a click or a steady noise.
    struct Level {
        double floorDb = -1;        // background after the suppressor, before the gain; < 0: nothing heard yet
        double speechPeakDb = -1;   // peaks of the talker's recent words; < 0: none heard yet
        double gainDb = 0;
        double applied = 1;         // gain at the end of the last frame
        int loud = 0;               // loud frames in a row: the word so far
        double wordPeakDb = 0;      // its loudest peak
        double wordQuietestDb = 0;  // its quietest frame
        LastSecond heard;           // every frame
        LastSecond outside;         // frames outside talk: a babble's loud moments
        int talk = 0;               // frames since talk began; 0: none
        int pause = 0;              // quiet frames in a row within talk
        double talkPeakDb = -1;     // speechPeakDb and gainDb as talk began
        double talkGainDb = 0;
    };

    // A muted or noise-gated input, closed between utterances.
    struct Input {
        int closed = 0;              // frames of digital silence in a row
        std::vector<int16_t> heard;  // since it last opened, up to an utterance's length
        bool openLong = false;       // longer than that: open all along
        double wordsPeakDb = -1;     // the loudest peak of the talker's words in it; < 0: none
        enum class Room { Kept, Heard, Quiet } reopenWith = Room::Kept;
        std::array<int16_t, RoomSamples> room{};  // the room of its last opening
    };

    void NewSuppressor();
    void LearnNoise(const int16_t* room);  // a RoomOf, or nullptr for a quiet room
    void FollowInput(bool closed);
    double Suppress(const int16_t* in, int16_t* out);  // the input's level, dB as FrameDb
    double Random();
    void Frame(std::vector<double>* inputLevels);
    void Listen(const int16_t* frame, bool learn);
    void Follow(double db, double peakDb);
    void FollowTalk(double db);
    void WordEnded();

    std::unique_ptr<SpeexPreprocessState_, Release> suppressor_;
    Biquad highPass_;
    Level level_;
    Input input_;
    int heard_ = 0;  // frames of sound the suppressor has heard, up to the ones it learns in
    bool heldSilent_ = true;  // the frame the suppressor holds is digital silence
    uint32_t random_ = 1;
    std::array<int16_t, FrameSamples> in_{};   // the frame being filled
    std::array<int16_t, FrameSamples> out_{};  // the last frame cleaned, going out as in_ fills
    int fill_ = 0;
};
