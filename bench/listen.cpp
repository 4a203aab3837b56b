// listen --idle SECONDS (Windows): CPU of the speech service listening to silence.
// listen MODEL PHRASES WAV...: what the recognizer hears in each recording,
// one line per utterance: file, heard phrase index (-1: none), confidence,
// score per frame, decode milliseconds, audio seconds, words. Phrases come one
// a line. Also prints the model load time and the peak memory.
// listen --realtime MODEL PHRASES WAV...: each recording, with silence around
// it, fed as the microphone hands it on (capture buffers at real-time pace)
// through the front end and the endpointer to the recognizer; one line per
// utterance: file, heard phrase index, confidence, milliseconds from the end
// of speech in the recording to the result, decode milliseconds.
// listen --stream MODEL PHRASES WAV...: the recordings one after the other as
// one stream from a microphone that heard nothing before (no priming), fed
// in capture buffers as fast as it goes; one line per utterance: the file
// being fed, heard phrase index, confidence, the second of the stream, words.
// A recording heard whole primes the front end with it, as say --wav does.
// --raw (before MODEL, with or without --realtime): without the front end.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include "bench/service.h"
#else
#include <sys/resource.h>
#endif

#include "speech/hearing.h"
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
static double Milliseconds(FILETIME t)
{
    return double(ULONGLONG(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e4;
}

// CPU milliseconds of this process's threads that the speech service named
// as its own ("Orvanta ..."), by thread.
static std::map<DWORD, double> ServiceThreadsCpu()
{
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    auto get = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    std::map<DWORD, double> cpu;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (!get || snapshot == INVALID_HANDLE_VALUE)
        return cpu;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId())
            continue;
        HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        PWSTR name = nullptr;
        FILETIME created, exited, kernel, user;
        if (thread && SUCCEEDED(get(thread, &name)) && name && wcsncmp(name, L"Orvanta ", 8) == 0 &&
            GetThreadTimes(thread, &created, &exited, &kernel, &user))
            cpu[entry.th32ThreadID] = Milliseconds(kernel) + Milliseconds(user);
        if (name)
            LocalFree(name);
        if (thread)
            CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return cpu;
}

// --idle SECONDS: the registered speech service listening to the default
// capture device for that long with one phrase active; prints the share of
// one core this process used, and of it the service's own threads' share:
// the rest is the audio stack beneath the service (the system's capture
// threads; under Wine, its audio driver's).
static int Idle(int seconds)
{
    BenchService service;
    if (!service.Open("listen", {L"volume five"}, nullptr))
        return 2;
    auto cpu = [] {
        FILETIME created, exited, kernel, user;
        GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
        return Milliseconds(kernel) + Milliseconds(user);
    };
    Sleep(3000);  // model loaded, device open
    double before = cpu();
    std::map<DWORD, double> threadsBefore = ServiceThreadsCpu();
    BenchService::Run(DWORD(seconds) * 1000, 100);
    double used = cpu() - before;
    double own = 0;
    for (const auto& [id, ms] : ServiceThreadsCpu())
        own += ms - (threadsBefore.count(id) ? threadsBefore[id] : 0);
    double share = 100 / (seconds * 1000.0);
    printf("idle listening: %.2f%% of one core over %d s; the service's own threads %.2f%%, "
           "the audio stack beneath it the rest\n",
           used * share, seconds, own * share);
    return 0;
}
#endif

using Clock = std::chrono::steady_clock;

static double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Where speech ends in a recording, in samples: the end of its last 10 ms
// frame above about -50 dBFS, the level the endpointer takes for speech at least.
static size_t SpeechEnd(const std::vector<int16_t>& samples)
{
    size_t end = 0;
    const size_t frame = Endpointer::FrameSamples;
    for (size_t at = 0; at + frame <= samples.size(); at += frame) {
        double sum = 0;
        for (size_t i = at; i < at + frame; i++)
            sum += double(samples[i]) * samples[i];
        if (10 * std::log10(sum / frame + 1) > 40)
            end = at + frame;
    }
    return end;
}

// Decides as the service does: each piece of an utterance is heard as
// Pauses tells; a quiet span counts only if it runs a command, and words that
// ran one are not heard again.
struct Heard {
    const char* file;
    Recognition r;
    int phrase;
    double ms;
    double seconds;
};
class Hearer {
public:
    explicit Hearer(Recognizer& recognizer) : recognizer_(recognizer) {}
    // The utterances to report, from those the endpointer handed on.
    std::vector<Heard> Hear(const char* file, const std::vector<Utterance>& utterances)
    {
        auto decode = [&](const int16_t* samples, size_t count) {
            auto t0 = Clock::now();
            Recognition r = recognizer_.Recognize(samples, count);
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            int phrase = r.entry < 0 ? -1 : int(recognizer_.CurrentGrammar().entries[r.entry].phrases[0]);
            return Heard{file, r, phrase, ms, double(count) / RecognizerRate};
        };
        std::vector<Heard> out;
        for (const Utterance& u : utterances)
            for (const Pauses::Span& span : pauses_.Spans(u)) {
                Heard heard = span.again ? soFar_ : decode(u.audio.data() + span.from, span.to - span.from);
                if (span.from == 0)
                    soFar_ = heard;
                if (u.number == ran_.number && span.from < ran_.to)
                    continue;
                bool runs = heard.phrase >= 0 && heard.r.confidence >= 50;
                if (span.quiet && !runs)
                    continue;
                if (runs)
                    ran_ = {u.number, span.to};
                out.push_back(heard);
            }
        return out;
    }

private:
    Recognizer& recognizer_;
    Pauses pauses_;
    Heard soFar_{};
    struct {
        uint32_t number = 0;
        size_t to = 0;
    } ran_;
};

static void RealTime(Recognizer& recognizer, const char* file, std::vector<int16_t> samples,
                     bool clean)
{
    const size_t lead = RecognizerRate * 3 / 10, trail = RecognizerRate / 2;
    size_t speechEnd = lead + SpeechEnd(samples);
    // A microphone's front end has heard the room and the talker long before.
    Hearing hearing(clean);
    hearing.Prime(samples.data(), samples.size());
    samples.insert(samples.begin(), lead, 0);
    samples.insert(samples.end(), trail, 0);
    Hearer hearer(recognizer);
    std::vector<Utterance> utterances;
    bool heardAny = false;
    auto start = Clock::now();
    for (size_t at = 0; at < samples.size(); at += CaptureBufferSamples) {
        size_t n = std::min<size_t>(CaptureBufferSamples, samples.size() - at);
        // A buffer is handed on once the last of its samples was spoken.
        std::this_thread::sleep_until(
            start + std::chrono::microseconds((at + n) * 1000000 / RecognizerRate));
        hearing.Feed(samples.data() + at, n, utterances);
        for (const Heard& h : hearer.Hear(file, utterances)) {
            auto t1 = Clock::now();
            auto spoken = start + std::chrono::microseconds(speechEnd * 1000000 / RecognizerRate);
            printf("%s %d %d %.1f %.1f\n", file, h.phrase, h.r.confidence, Milliseconds(t1 - spoken),
                   h.ms);
            fflush(stdout);
            heardAny = true;
        }
        utterances.clear();
    }
    if (!heardAny)
        printf("%s -1 0 nan 0 (silence)\n", file);
}

// The recordings one after the other, as one stream.
class Stream {
public:
    Stream(Recognizer& recognizer, bool clean) : hearing_(clean), hearer_(recognizer) {}
    void Feed(const char* file, const std::vector<int16_t>& samples)
    {
        for (size_t at = 0; at < samples.size(); at += CaptureBufferSamples) {
            size_t n = std::min<size_t>(CaptureBufferSamples, samples.size() - at);
            hearing_.Feed(samples.data() + at, n, utterances_);
            heard_ += n;
            Report(file);
        }
    }
    void Finish(const char* file)
    {
        hearing_.Finish(utterances_);
        Report(file);
    }

private:
    void Report(const char* file)
    {
        for (const Heard& h : hearer_.Hear(file, utterances_))
            printf("%s %d %d %.2f %s\n", file, h.phrase, h.r.confidence,
                   double(heard_) / RecognizerRate, h.r.words.c_str());
        utterances_.clear();
    }

    Hearing hearing_;
    Hearer hearer_;
    std::vector<Utterance> utterances_;
    size_t heard_ = 0;
};

int main(int argc, char** argv)
{
#ifdef _WIN32
    if (argc == 3 && strcmp(argv[1], "--idle") == 0)
        return Idle(atoi(argv[2]));
#endif
    bool realTime = false, stream = false, clean = true;
    for (; argc > 1 && strncmp(argv[1], "--", 2) == 0; argv++, argc--) {
        if (strcmp(argv[1], "--realtime") == 0)
            realTime = true;
        else if (strcmp(argv[1], "--stream") == 0)
            stream = true;
        else if (strcmp(argv[1], "--raw") == 0)
            clean = false;
        else
            break;
    }
    if (argc < 3 || strncmp(argv[1], "--", 2) == 0) {  // too few, or an unknown option
        fputs("usage: orv_listen [--realtime | --stream] [--raw] MODEL PHRASES [WAV...]\n", stderr);
        return 2;
    }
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
    double loadMs = Milliseconds(Clock::now() - start);
    printf("load %.1f ms\n", loadMs);
    std::optional<Stream> heardAsOne;
    if (stream)
        heardAsOne.emplace(recognizer, clean);
    for (int i = 3; i < argc; i++) {
        std::vector<uint8_t> bytes;
        std::vector<int16_t> samples;
        if (!ReadFileBytes(argv[i], bytes) || !ReadWave(bytes.data(), bytes.size(), samples, error)) {
            printf("%s error\n", argv[i]);
            continue;
        }
        if (realTime) {
            RealTime(recognizer, argv[i], std::move(samples), clean);
            continue;
        }
        if (heardAsOne) {
            heardAsOne->Feed(argv[i], samples);
            continue;
        }
        Hearing hearing(clean);
        Hearer hearer(recognizer);
        std::vector<Utterance> utterances;
        hearing.Prime(samples.data(), samples.size());
        hearing.Feed(samples.data(), samples.size(), utterances);
        hearing.Finish(utterances);
        for (const Heard& h : hearer.Hear(argv[i], utterances)) {
            const Recognition& r = h.r;
            printf("%s %d %d %.3f %.1f %.2f %d %d %d %.1f %.3f %.1f %.1f %s\n", argv[i], h.phrase,
                   r.confidence, r.perFrame, h.ms, h.seconds, r.frames, r.wordFrames, r.phones,
                   r.snrDb, r.loudOutside, r.wordGap, r.restGap, r.words.c_str());
        }
        if (utterances.empty())
            printf("%s -1 0 nan 0 0 (silence)\n", argv[i]);
    }
    if (heardAsOne)
        heardAsOne->Finish(argv[argc - 1]);
    printf("peak memory %.1f MB\n", PeakMegabytes());
    return 0;
}
