// listen --idle SECONDS (Windows): CPU of the speech service listening to silence.
// listen MODEL PHRASES WAV...: what the recognizer hears in each recording,
// one line per utterance: file, heard phrase index (-1: none), confidence,
// score per frame, decode milliseconds, audio seconds, words. Phrases come one
// a line. Also prints the model load time and the peak memory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>

#include "speech/voicecmd.h"
#else
#include <sys/resource.h>
#endif

#include "speech/endpoint.h"
#include "speech/recognizer.h"
#include "speech/wav.h"

static double PeakMegabytes()
{
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return double(counters.PeakWorkingSetSize) / (1 << 20);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
#endif
}

#ifdef _WIN32
// --idle SECONDS: the registered speech service listening to the default
// capture device for that long with one phrase active; prints the share of
// one core this process used.
static int Idle(int seconds)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IVoiceCmdW* voice = nullptr;
    if (FAILED(CoCreateInstance(CLSID_VoiceCmd, nullptr, CLSCTX_INPROC_SERVER, IID_IVoiceCmdW,
                                reinterpret_cast<void**>(&voice)))) {
        fputs("listen: the speech service is not registered\n", stderr);
        return 2;
    }
    IVoiceCmdAttributesW* attributes = nullptr;
    voice->QueryInterface(IID_IVoiceCmdAttributesW, reinterpret_cast<void**>(&attributes));
    VoiceMenuName name{};
    wcscpy(name.application, L"Bench");
    wcscpy(name.state, L"Main");
    IVoiceCmdMenuW* menu = nullptr;
    voice->MenuCreate(&name, nullptr, 1, &menu);
    std::vector<BYTE> record = MakeVoiceCommandRecord(1, L"volume five");
    menu->Add(1, SDATA{record.data(), DWORD(record.size())}, nullptr);
    attributes->EnabledSet(1);
    attributes->AwakeStateSet(1);
    menu->Activate(nullptr, 0);
    auto cpu = [] {
        FILETIME created, exited, kernel, user;
        GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
        auto ms = [](FILETIME t) { return double(ULONGLONG(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e4; };
        return ms(kernel) + ms(user);
    };
    Sleep(3000);  // model loaded, device open
    double before = cpu();
    DWORD start = GetTickCount();
    while (GetTickCount() - start < DWORD(seconds) * 1000) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    double used = cpu() - before;
    printf("idle listening: %.2f%% of one core over %d s\n", 100 * used / (seconds * 1000.0), seconds);
    menu->Release();
    attributes->Release();
    voice->Release();
    CoUninitialize();
    return 0;
}
#endif

int main(int argc, char** argv)
{
#ifdef _WIN32
    if (argc == 3 && strcmp(argv[1], "--idle") == 0)
        return Idle(atoi(argv[2]));
#endif
    if (argc < 3) {
        fputs("usage: orv_listen MODEL PHRASES [WAV...]\n", stderr);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    Recognizer recognizer;
    std::string error;
    auto start = Clock::now();
    if (!recognizer.Load(argv[1], error)) {
        fprintf(stderr, "listen: %s\n", error.c_str());
        return 2;
    }
    std::vector<std::wstring> phrases;
    std::ifstream list(argv[2]);
    for (std::string line; std::getline(list, line);)
        if (!line.empty())
            phrases.emplace_back(line.begin(), line.end());
    recognizer.SetPhrases(phrases);
    double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    printf("load %.1f ms\n", loadMs);
    for (int i = 3; i < argc; i++) {
        std::vector<uint8_t> bytes;
        std::vector<int16_t> samples;
        if (!ReadFileBytes(argv[i], bytes) || !ReadWave(bytes.data(), bytes.size(), samples, error)) {
            printf("%s error\n", argv[i]);
            continue;
        }
        Endpointer endpointer;
        std::vector<std::vector<int16_t>> utterances;
        endpointer.Feed(samples.data(), samples.size(), utterances);
        endpointer.Finish(utterances);
        for (const auto& utterance : utterances) {
            auto t0 = Clock::now();
            Recognition r = recognizer.Recognize(utterance.data(), utterance.size());
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            int phrase = r.entry < 0 ? -1 : int(recognizer.CurrentGrammar().entries[r.entry].phrases[0]);
            printf("%s %d %d %.3f %.1f %.2f %s\n", argv[i], phrase, r.confidence, r.perFrame, ms,
                   utterance.size() / double(RecognizerRate), r.words.c_str());
        }
        if (utterances.empty())
            printf("%s -1 0 nan 0 0 (silence)\n", argv[i]);
    }
    printf("peak memory %.1f MB\n", PeakMegabytes());
    return 0;
}
