// The listening half of the speech service: the recognizer on a decode thread
// of its own, fed by a capture thread from the default microphone and by
// recorded utterances from the say tool. What it hears is posted to the
// service's window, so the sink is called on the thread that made the service.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Posted to the service window: lParam is a Heard* that the window deletes.
constexpr UINT WMAPP_HEARD = WM_APP + 1;
// Posted to the service window: wParam is the microphone's level, 0 to 0xFFFF.
constexpr UINT WMAPP_LEVEL = WM_APP + 2;

struct Heard {
    std::vector<std::wstring> phrases;  // the phrases that sound like what was said
    DWORD confidence = 0;
    std::wstring words;                 // what the recognizer took it for
};

struct UnheardPhrase;

// What the parameters dialog shows.
struct ListenerStatus {
    std::wstring model;       // "" when loaded, else why not (or "Loading...")
    std::wstring microphone;  // the capture device's state
    std::wstring lastPhrase;  // the last utterance: phrase heard or "(not a command)"
    DWORD lastConfidence = 0;
    bool heardAny = false;
    std::vector<std::wstring> unheard;  // "word: said PH ONES" for words sounded out,
                                        // "phrase: unknown words" for those not heard
};

class Listener {
public:
    // Loads the model from folder on the decode thread; posts to window.
    Listener(HWND window, const std::wstring& folder);
    ~Listener();

    // Listens for these phrases from now on.
    void SetPhrases(const std::vector<std::wstring>& phrases);
    // Opens or closes the microphone.
    void SetCapture(bool on);
    // Decodes a recorded utterance (16 kHz mono) as the microphone's would be,
    // and waits for what was heard; false if the model is not there.
    bool HearRecording(std::vector<int16_t> audio, std::vector<Heard>& heard);
    ListenerStatus Status();

private:
    struct Job;
    void DecodeLoop(std::wstring folder);
    void CaptureLoop();
    void Queue(std::shared_ptr<Job> job);
    void SetMicrophone(const wchar_t* state);

    HWND window_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool stop_ = false;
    bool loaded_ = false;  // model ready (or failed: see status_.model)
    ListenerStatus status_;
    HANDLE captureEvent_;  // capture wanted changed, or stop
    bool captureWanted_ = false;
    std::thread decoder_;
    std::thread capture_;
};
