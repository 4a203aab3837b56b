// listen MODEL PHRASES WAV...: what the recognizer hears in each recording,
// one line per utterance: file, heard phrase index (-1: none), confidence,
// score per frame, decode milliseconds, audio seconds, words. Phrases come one
// a line. Also prints the model load time and the peak memory.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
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

int main(int argc, char** argv)
{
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
        if (getenv("ORV_WHOLE"))
            utterances.assign(1, samples);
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
