// Finds utterances in a stream of 16 kHz mono audio: where speech starts
// (loud enough above the background for long enough) and where it ends (a
// pause longer than one between words).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// The microphone hands audio on in buffers of this many samples (50 ms): the
// end of speech is seen up to one buffer late.
constexpr int CaptureBufferSamples = 800;

// A piece of speech cut out of the stream. A short pause hands on what was
// said so far (whole = false), so that a command can run without waiting to
// see whether more words follow; the same utterance comes again, whole, when
// a pause long enough to end it follows. Both carry the same number.
struct Utterance {
    std::vector<int16_t> audio;
    uint32_t number = 0;
    bool whole = true;
};

// What to decode of each piece of an utterance the endpointer hands on.
// Besides the words so far, the words since the utterance's last pause are
// heard on their own: a command said after other words and a short pause
// ("well ... next page"), or said twice with a short pause between, is heard
// too. A quiet span counts only if it runs a command; the piece is heard as
// its last span that is not quiet.
class Pauses {
public:
    struct Span {
        size_t from, to;  // samples of the utterance
        bool quiet;
        bool again;       // the words so far at this length, decoded before
    };
    std::vector<Span> Spans(const Utterance& piece);

private:
    uint32_t number_ = 0;
    size_t paused_ = 0;   // where the last pause of that utterance handed its words on
    size_t decoded_ = 0;  // the length of its words so far last decoded
};

// Loudness of one frame of Endpointer::FrameSamples samples, in dB: 0 is
// silence, 90.3 full scale. With a gain: as it was before that gain.
double FrameDb(const int16_t* frame, double gain = 1);

// The levels of the last second's 10 ms frames, dB.
struct LastSecond {
    static constexpr int Frames = 100;
    std::array<double, Frames> levels{};
    size_t heard = 0;  // frames so far
    void Add(double db) { levels[heard++ % Frames] = db; }
    bool Full() const { return heard >= Frames; }
    double Percentile(int percent) const;  // the level this share stays under
    // The same once a second was heard; until then the quietest frame so
    // far, as speech may have come with the first one. At least one added.
    double Background(int percent) const;
};

class Endpointer {
public:
    static constexpr int FrameSamples = 160;  // 10 ms
    static constexpr int LearnFrames = 20;    // at first the background is only measured
    static constexpr int PreRollFrames = 25;  // kept before the onset: soft first sounds
    static constexpr int StartFrames = 6;     // loud frames in a row that start speech
    static constexpr int PauseFrames = 15;    // quiet frames that hand on the words so far
    static constexpr int EndFrames = 38;      // quiet frames that end it: longer than a pause between words
    static constexpr int PostRollFrames = 10; // kept after the last loud frame
    static constexpr int MinSpeechFrames = 15;  // shorter bursts are clicks, not words
    static constexpr int MaxSpeechFrames = 800; // longer is no command: cut and hand on
    static constexpr int BackgroundFrames = LastSecond::Frames; // the last second tells the background
    // A talker nearer the microphone than far voices stands this far over
    // their loud moments.
    static constexpr double OverPeaksDb = 3;

    // Feeds audio; appends each utterance that paused or ended to done.
    void Feed(const int16_t* samples, size_t count, std::vector<Utterance>& done);
    // Audio of the room before any speech, only to learn its background.
    void Learn(const int16_t* samples, size_t count);
    // The levels of the frames to come as they were before a front end
    // cleaned them (see FrontEnd::Process), in order; or, with learn,
    // of the room before any speech. Without them a frame's own level counts.
    void InputLevels(const std::vector<double>& levels, bool learn = false);
    // The input ended: an utterance in progress ends here.
    void Finish(std::vector<Utterance>& done);
    bool InSpeech() const { return speech_; }
    // Loudness of the loudest frame since the last call, 0 (silence) to 100
    // (full scale); of the last frame when none came since. Audio may come
    // in bursts: a meter shows the words in them, not the pause after.
    int TakeLevel();

private:
    void Frame(const int16_t* frame, std::vector<Utterance>& done);
    void Start(double db);
    void End(size_t keep, std::vector<Utterance>& done);
    void LearnBackground(double db, bool onset);
    void LearnInput(double db);

    std::vector<int16_t> pending_;  // part of a frame
    std::vector<int16_t> audio_;    // pre-roll, or the utterance so far
    std::vector<double> preRollDb_; // level of each frame of the pre-roll
    LastSecond background_;         // every frame
    double floor_ = 0;              // background level, dB
    LastSecond outside_;            // frames outside speech and its onset
    double peaks_ = 0;              // the background's loud moments, dB
    std::deque<double> inputs_;     // levels before the front end, of the frames to come
    LastSecond inputBackground_;    // of them, outside speech, an onset's too
    double inputPeaks_ = 0;         // its loud moments, dB
    bool speech_ = false;
    int loud_ = 0;    // loud frames in a row
    int above_ = 0;   // frames in a row over the start level, loud in the input or not
    int quiet_ = 0;   // quiet frames in a row, in speech
    int frames_ = 0;  // frames since the utterance started
    int level_ = 0;    // of the last frame
    int loudest_ = -1; // since the last TakeLevel; -1: no frame since
    double quietest_ = 0;  // lowest frame level in this utterance, dB
    uint32_t number_ = 0;  // of the utterance in progress
};
