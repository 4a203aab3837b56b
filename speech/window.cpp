// The listener window: typed phrases and recordings from the say tool arrive
// here as WM_COPYDATA, and the listener's posted messages bring what the
// microphone heard. Every message reaches the object with a reference held,
// since the sink may let go of it while it is told.
#include <memory>
#include <new>

#include "speech/service.h"
#include "speech/utterance.h"

static LRESULT OnTyped(VoiceCmd* voice, const COPYDATASTRUCT* cds)
{
    UtteranceHeader header;
    if (cds->cbData < sizeof(header) || !cds->lpData)
        return 0;
    memcpy(&header, cds->lpData, sizeof(header));
    if (header.confidence > MaxConfidence)
        return 0;
    const BYTE* text = static_cast<const BYTE*>(cds->lpData) + sizeof(header);
    std::wstring phrase((cds->cbData - sizeof(header)) / sizeof(wchar_t), L'\0');
    memcpy(&phrase[0], text, phrase.size() * sizeof(wchar_t));
    phrase.resize(wcsnlen(phrase.c_str(), phrase.size()));
    return voice->HearTyped(phrase, header.confidence);
}

static LRESULT OnRecording(VoiceCmd* voice, const COPYDATASTRUCT* cds)
{
    RecordingHeader header;
    if (cds->cbData < sizeof(header) || !cds->lpData)
        return 0;
    memcpy(&header, cds->lpData, sizeof(header));
    std::vector<int16_t> audio((cds->cbData - sizeof(header)) / sizeof(int16_t));
    memcpy(audio.data(), static_cast<const BYTE*>(cds->lpData) + sizeof(header),
           audio.size() * sizeof(int16_t));
    bool refused = false;
    bool loading = voice->HearRecording(std::move(audio), header.replyWindow, refused);
    return refused ? 0 : loading ? RecordingLoading : RecordingQueued;
}

// Tells the say tool what became of its recording.
static void Answer(uint32_t reply, const RecordingOutcome& outcome)
{
    HWND window = HWND(ULongToHandle(reply));
    if (!IsWindow(window))
        return;
    RecordingAnswer answer{outcome.fired, outcome.heard};
    std::vector<BYTE> message(sizeof(answer) + outcome.phrase.size() * sizeof(wchar_t));
    memcpy(message.data(), &answer, sizeof(answer));
    memcpy(message.data() + sizeof(answer), outcome.phrase.data(),
           outcome.phrase.size() * sizeof(wchar_t));
    COPYDATASTRUCT cds{RecordingTag, DWORD(message.size()), message.data()};
    DWORD_PTR ignored;
    SendMessageTimeoutW(window, WM_COPYDATA, 0, LPARAM(&cds), SMTO_ABORTIFHUNG, 5000, &ignored);
}

static LRESULT Dispatch(VoiceCmd* voice, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COPYDATA: {
        auto cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!cds)
            return 0;
        if (cds->dwData == RecordingTag)
            return OnRecording(voice, cds);
        if (cds->dwData == UtteranceTag)
            return OnTyped(voice, cds);
        return 0;
    }
    case WMAPP_HEARD: {
        std::vector<std::pair<uint32_t, RecordingOutcome>> answers;
        voice->TakeResults(answers);
        for (const auto& answer : answers)
            Answer(answer.first, answer.second);
        return 0;
    }
    case WMAPP_LEVEL:
        voice->Level(WORD(wParam));
        return 0;
    case WMAPP_HEARING:
        voice->HearingChanged();
        return 0;
    }
    return 0;
}

// The window counts as a live object of its own: released from another
// thread, the voice-command object is gone while its window's close is still
// queued, and the DLL that holds this procedure must stay until it is handled.
static LRESULT CALLBACK ListenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(cs->lpCreateParams));
        InterlockedIncrement(&SpeechObjects);
    }
    if (msg == WM_NCDESTROY)
        InterlockedDecrement(&SpeechObjects);
    if (msg != WM_COPYDATA && msg != WMAPP_HEARD && msg != WMAPP_LEVEL && msg != WMAPP_HEARING)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    auto voice = reinterpret_cast<VoiceCmd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!voice)
        return 0;
    voice->AddRef();
    LRESULT result = 0;
    try {
        result = Dispatch(voice, msg, wParam, lParam);
    } catch (const std::bad_alloc&) {
        result = 0;  // too long to hear
    }
    voice->Release();
    return result;
}

bool RegisterListenerClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ListenerProc;
    wc.hInstance = SpeechModule;
    wc.lpszClassName = ListenerClass;
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
