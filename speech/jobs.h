// What the decode thread is asked to do, in order, and the rules of its line:
// only the newest phrases matter, and a phrase list like the last one asked
// for is not asked for again; the microphone's utterances wait in a short
// line, since a backlog of old speech would run commands late; recordings are
// never dropped, as somebody waits for their answer.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct Job {
    enum Kind { Phrases, Utterance, Recording } kind = Utterance;
    std::vector<std::wstring> phrases;  // Phrases
    std::vector<int16_t> audio;         // Utterance: cut out already; Recording: to cut
    uint32_t number = 0;                // Utterance: its number from the endpointer
    bool whole = true;                  // Utterance: false for the words before a pause
    uint32_t reply = 0;                 // Recording: the window waiting for the answer
};

class JobQueue {
public:
    static constexpr size_t MaxUtterances = 4;

    void SetPhrases(const std::vector<std::wstring>& phrases);
    // An utterance or a recording.
    void Push(Job job);
    // Waits for the next job; false once stopped.
    bool Pop(Job& job);
    void Stop();
    bool Stopped();

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<std::wstring> asked_;  // the phrases last asked for
    bool askedAny_ = false;
    bool stop_ = false;
};
