// The recognizer: decodes one utterance against the grammar of the active
// phrases, checks it against a loop of free phones, and rates the match.
// Portable over pocketsphinx; the speech service runs it on its own thread,
// and it scores the phone loop on a second one.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "speech/grammar.h"

struct ps_decoder_s;


struct Recognition;
// The confidence the engine compares with its threshold, 0 to 100: how likely
// the phrase was said, from how much better free phones fit than its words,
// how much of the utterance it leaves out, and how long its sounds last. It
// means the same for every voice, level and noise; the default threshold 50
// sits where other speech is told from the phrases.
int Confidence(const Recognition& heard);

struct Recognition {
    int entry = -1;          // grammar entry that best matches; -1: none
    int confidence = 0;      // 0 to 100
    std::string words;       // what the phrase grammar heard
    double perFrame = 0;     // (phrase - loop) score per frame of the words
    int frames = 0;          // of the whole utterance
    int wordFrames = 0;      // of it in the phrase's words, not silence or noise
    int phones = 0;          // in the phrase as heard
    double snrDb = 0;        // loud frames against quiet ones
    double loudOutside = 0;  // share of the loud frames heard as silence or noise
    // How much better free phones fit than the phrase's words, per frame, in
    // the words' frames and in the rest (acoustic scores only).
    double wordGap = 0;
    double restGap = 0;
};

class Recognizer {
public:
    Recognizer() = default;
    ~Recognizer();
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    // Loads the acoustic model from folder/en-us and the pronouncing dictionary
    // folder/cmudict-en-us.dict. On failure error says why.
    bool Load(const std::string& folder, std::string& error);
    bool Loaded() const { return decoder_ != nullptr; }

    // Listens for these phrases from now on; returns the grammar built.
    const Grammar& SetPhrases(const std::vector<std::wstring>& phrases);
    const Grammar& CurrentGrammar() const { return grammar_; }

    // Decodes one utterance of 16 kHz mono audio.
    Recognition Recognize(const int16_t* samples, size_t count);

private:
    struct Segment {
        std::string word;
        int first, last;  // frames
        int acoustic;     // score
    };
    // One decoding of an utterance: the best path and its words.
    struct Pass {
        bool ok = false;  // the search ran and found a path
        int score = 0;
        std::string words;
        std::vector<Segment> segments;
        void Decode(ps_decoder_s* decoder, const char* search, const std::vector<int16_t>& samples);
    };
    void Unload();

    ps_decoder_s* decoder_ = nullptr;  // the phrases
    ps_decoder_s* loop_ = nullptr;     // the loop of free phones
    std::string dictionary_;          // the pronouncing dictionary's text
    std::set<std::string> added_;     // words given to the phrases' decoder so far
    Grammar grammar_;
    bool haveGrammar_ = false;
};
