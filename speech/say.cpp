// say "phrase" [confidence]: speaks a phrase, as typed text, to every running
// speech service. say --wav FILE: plays it a recorded utterance, which it
// hears as it would from the microphone. Exit code 0 when some engine took it,
// 1 when none did, 2 on bad usage or a file that cannot be played.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "speech/menus.h"
#include "speech/utterance.h"
#include "speech/wav.h"

static const DWORD SendTimeout = 10000;     // ms for a listener to take a message
static const DWORD AnswerTimeout = 120000;  // ms for a recording's answer: a model may be loading

static int Usage()
{
    fputs("usage: say \"phrase\" [confidence 0-100]\n       say --wav FILE\n", stderr);
    return 2;
}

// A confidence is 0 to 100 in plain decimal digits.
static bool ParseConfidence(const wchar_t* text, DWORD& confidence)
{
    if (!*text || wcslen(text) > 3)
        return false;
    confidence = 0;
    for (const wchar_t* c = text; *c; c++) {
        if (*c < L'0' || *c > L'9')
            return false;
        confidence = confidence * 10 + DWORD(*c - L'0');
    }
    return confidence <= MaxConfidence;
}

static std::vector<HWND> Listeners()
{
    std::vector<HWND> windows;
    HWND window = nullptr;
    while ((window = FindWindowExW(HWND_MESSAGE, window, ListenerClass, nullptr)))
        windows.push_back(window);
    if (windows.empty())
        fputs("say: no speech service is listening\n", stderr);
    return windows;
}

// Hands a message to a listener; its reply, or 0 if it did not take it.
static DWORD_PTR Send(HWND window, const COPYDATASTRUCT& cds)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_COPYDATA, 0, LPARAM(&cds), SMTO_ABORTIFHUNG,
                             SendTimeout, &answer))
        return 0;
    return answer;
}

// Returns the number of commands that fired in all listeners.
static DWORD Speak(const std::wstring& phrase, DWORD confidence)
{
    std::vector<BYTE> message(sizeof(UtteranceHeader) + phrase.size() * sizeof(wchar_t));
    UtteranceHeader header{confidence};
    memcpy(message.data(), &header, sizeof(header));
    memcpy(message.data() + sizeof(header), phrase.data(), phrase.size() * sizeof(wchar_t));
    COPYDATASTRUCT cds{UtteranceTag, DWORD(message.size()), message.data()};
    DWORD fired = 0;
    for (HWND window : Listeners())
        fired += DWORD(Send(window, cds));
    return fired;
}

// What the listeners answered a recording with.
struct Answers {
    int count = 0;
    DWORD fired = 0;
    bool deaf = false;  // some listener had no model
    std::wstring phrase;
};
static Answers Heard;

static LRESULT CALLBACK ReplyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        auto cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        RecordingAnswer answer;
        if (!cds || cds->dwData != RecordingTag || !cds->lpData || cds->cbData < sizeof(answer))
            return FALSE;
        memcpy(&answer, cds->lpData, sizeof(answer));
        Heard.count++;
        Heard.fired += answer.fired;
        Heard.deaf = Heard.deaf || !answer.heard;
        if (answer.fired && Heard.phrase.empty()) {
            Heard.phrase.assign(
                reinterpret_cast<const wchar_t*>(static_cast<const BYTE*>(cds->lpData) + sizeof(answer)),
                (cds->cbData - sizeof(answer)) / sizeof(wchar_t));
            Heard.phrase.resize(wcsnlen(Heard.phrase.c_str(), Heard.phrase.size()));
        }
        return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Plays a recording to every listener and waits for each one's answer; a
// listener that goes away in the meantime answers nothing.
static void Play(const std::vector<int16_t>& audio)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = ReplyProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OrvSayReply";
    RegisterClassW(&wc);
    HWND reply = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 wc.hInstance, nullptr);
    std::vector<BYTE> message(sizeof(RecordingHeader) + audio.size() * sizeof(int16_t));
    RecordingHeader header{HandleToULong(reply)};
    memcpy(message.data(), &header, sizeof(header));
    memcpy(message.data() + sizeof(header), audio.data(), audio.size() * sizeof(int16_t));
    COPYDATASTRUCT cds{RecordingTag, DWORD(message.size()), message.data()};
    std::vector<HWND> waiting;
    for (HWND window : Listeners()) {
        DWORD_PTR queued = Send(window, cds);
        if (queued == RecordingLoading)
            fputs("say: the speech service is still loading its model; waiting for it\n", stderr);
        if (queued)
            waiting.push_back(window);
    }
    DWORD start = GetTickCount();
    while (Heard.count < int(waiting.size()) && GetTickCount() - start < AnswerTimeout) {
        int alive = 0;
        for (HWND window : waiting)
            alive += IsWindow(window) ? 1 : 0;
        if (Heard.count >= alive)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    DestroyWindow(reply);
}

// Reads a recording as 16 kHz mono; on failure says what is wrong with it.
static bool ReadRecording(const wchar_t* path, std::vector<int16_t>& audio, std::string& error)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                    ? "no such file"
                    : "cannot be opened";
        return false;
    }
    LARGE_INTEGER size{};
    std::vector<uint8_t> bytes;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= (64 << 20);
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        DWORD got = 0;
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) &&
              got == bytes.size());
    }
    CloseHandle(file);
    if (!ok) {
        error = size.QuadPart > (64 << 20) ? "too long for an utterance" : "cannot be read";
        return false;
    }
    return ReadWave(bytes.data(), bytes.size(), audio, error);
}

static void Report(const char* verdict, const std::wstring& phrase, FILE* out = stdout)
{
    UINT codePage = GetConsoleOutputCP();
    int size = WideCharToMultiByte(codePage, 0, phrase.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size : 1, '\0');
    WideCharToMultiByte(codePage, 0, phrase.c_str(), -1, &text[0], size, nullptr, nullptr);
    fprintf(out, "%s: %s\n", verdict, text.c_str());
    fflush(out);
}

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv && argc == 3 && wcscmp(argv[1], L"--wav") == 0) {
        std::wstring path = argv[2];
        LocalFree(argv);
        std::vector<int16_t> audio;
        std::string error;
        if (!ReadRecording(path.c_str(), audio, error)) {
            Report("say", path + L": " + std::wstring(error.begin(), error.end()), stderr);
            return 2;
        }
        Play(audio);
        bool heard = Heard.fired > 0;
        if (heard)
            Report("heard", Heard.phrase);
        else
            puts("not heard");
        if (!heard && Heard.deaf)
            fputs("say: the speech service has no model and cannot listen\n", stderr);
        fflush(stdout);
        return heard ? 0 : 1;
    }
    std::wstring phrase = argv && argc >= 2 ? argv[1] : L"";
    DWORD confidence = MaxConfidence;
    bool usable = argv && argc >= 2 && argc <= 3 &&
                  (argc == 2 || ParseConfidence(argv[2], confidence)) &&
                  !PhraseKey(phrase.data(), phrase.size()).empty();
    LocalFree(argv);
    if (!usable)
        return Usage();
    bool heard = Speak(phrase, confidence) > 0;
    Report(heard ? "heard" : "not heard", phrase);
    return heard ? 0 : 1;
}
