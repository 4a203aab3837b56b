// The listening half of the speech service: the recognizer on a decode thread
// of its own, fed by a capture thread from the microphone and by recorded
// utterances from the say tool. Results wait here until the service's window,
// told by a posted message, takes them, so the sink is called on the thread
// that made the service. The threads keep the DLL loaded while they run, so
// the listener can let them go at once, even during a model load.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "speech/jobs.h"
#include "speech/voicecmd.h"

// Posted to the service window: results wait in Listener::TakeResults.
constexpr UINT WMAPP_HEARD = WM_APP + 1;
// Posted to the service window: wParam is the microphone's level, 0 to 0xFFFF.
constexpr UINT WMAPP_LEVEL = WM_APP + 2;
// Posted to the service window: what keeps it from hearing may have changed.
constexpr UINT WMAPP_HEARING = WM_APP + 3;

struct Heard {
    std::vector<std::wstring> phrases;  // the phrases that sound like what was said
    DWORD confidence = 0;
    std::wstring words;                 // what the recognizer took it for
    // Of an utterance from the microphone or a recording: its number, the
    // samples heard, and whether they count only if they run a command (the
    // words before a pause, or since one: see Pauses).
    uint32_t number = 0;
    size_t from = 0, to = 0;
    bool whole = true;
};

// What the microphone heard, or the answer to a recording.
struct Result {
    std::vector<Heard> heard;
    uint32_t reply = 0;  // a recording's: the window waiting for the answer
    bool loaded = true;  // false: no model, nothing could be heard
};

// What the parameters dialog shows.
struct ListenerStatus {
    std::wstring model;       // "" when loaded, else why not (or "Loading...")
    std::wstring microphone;  // the capture device's state
    std::vector<std::wstring> sounded;  // "word: said PH ONES" for words sounded out
    std::vector<std::wstring> unheard;  // "phrase: unknown words" for phrases not heard
    DWORD interference = VoiceInterferenceNone;  // why nothing can be heard
};

struct ListenState;

// The names of the capture devices there are now.
std::vector<std::wstring> CaptureDevices();

class Listener {
public:
    // Loads the model from folder on the decode thread; posts to window.
    Listener(HWND window, const std::wstring& folder);
    ~Listener();

    // Listens for these phrases from now on.
    void SetPhrases(const std::vector<std::wstring>& phrases);
    // Opens or closes the microphone.
    void SetCapture(bool on);
    // Listens on the capture device of this name ("" the default one); while
    // it is missing, on the default one.
    void SetDevice(const std::wstring& name);
    // Queues a recording (16 kHz mono), heard as the microphone's would be;
    // its answer comes back as a Result for reply. True while the model is
    // still loading.
    bool HearRecording(std::vector<int16_t> audio, uint32_t reply);
    std::vector<Result> TakeResults();
    ListenerStatus Status();

private:
    std::shared_ptr<ListenState> state_;
    HANDLE decoder_ = nullptr;
    HANDLE capture_ = nullptr;
};
