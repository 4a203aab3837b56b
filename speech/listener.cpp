#include "speech/listener.h"

#include <mmsystem.h>

#include "speech/endpoint.h"
#include "speech/recognizer.h"

struct Listener::Job {
    bool isPhrases = false;
    std::vector<std::wstring> phrases;  // isPhrases: the new phrases
    std::vector<int16_t> audio;         // else an utterance, or a recording to cut
    bool recording = false;             // audio still needs endpointing
    bool wait = false;                  // the caller waits for result
    bool done = false;
    std::vector<Heard> result;
};

static const int CaptureBuffers = 8;
static const DWORD LevelInterval = 100;     // ms between VU meter reports
static const DWORD RetryInterval = 5000;    // ms before trying a missing microphone again

static std::wstring Widen(const std::string& text)
{
    return std::wstring(text.begin(), text.end());  // the recognizer speaks ASCII
}

// A path the C library opens: the ANSI form, or the short form when the
// folder's name has characters the ANSI code page lacks.
static std::string NarrowPath(const std::wstring& path)
{
    BOOL lossy = FALSE;
    std::wstring use = path;
    int size = WideCharToMultiByte(CP_ACP, 0, use.c_str(), -1, nullptr, 0, nullptr, &lossy);
    if (lossy) {
        wchar_t shortPath[MAX_PATH];
        DWORD n = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
        if (n && n < MAX_PATH)
            use = shortPath;
        size = WideCharToMultiByte(CP_ACP, 0, use.c_str(), -1, nullptr, 0, nullptr, nullptr);
    }
    std::string out(size > 0 ? size_t(size) : 1, '\0');
    WideCharToMultiByte(CP_ACP, 0, use.c_str(), -1, &out[0], size, nullptr, nullptr);
    out.resize(strlen(out.c_str()));
    return out;
}

Listener::Listener(HWND window, const std::wstring& folder) : window_(window)
{
    status_.model = L"Loading...";
    status_.microphone = L"Closed (not listening)";
    captureEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    decoder_ = std::thread(&Listener::DecodeLoop, this, folder);
    capture_ = std::thread(&Listener::CaptureLoop, this);
}

Listener::~Listener()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    SetEvent(captureEvent_);
    capture_.join();
    decoder_.join();
    CloseHandle(captureEvent_);
}

void Listener::Queue(std::shared_ptr<Job> job)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Only the newest phrases matter: a menu filled command by command
        // rebuilds the grammar once.
        if (job->isPhrases && !jobs_.empty() && jobs_.back()->isPhrases)
            jobs_.back() = job;
        else
            jobs_.push_back(job);
    }
    wake_.notify_all();
}

void Listener::SetPhrases(const std::vector<std::wstring>& phrases)
{
    auto job = std::make_shared<Job>();
    job->isPhrases = true;
    job->phrases = phrases;
    Queue(job);
}

void Listener::SetCapture(bool on)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (captureWanted_ == on)
            return;
        captureWanted_ = on;
    }
    SetEvent(captureEvent_);
}

bool Listener::HearRecording(std::vector<int16_t> audio, std::vector<Heard>& heard)
{
    auto job = std::make_shared<Job>();
    job->audio = std::move(audio);
    job->recording = true;
    job->wait = true;
    Queue(job);
    std::unique_lock<std::mutex> guard(lock_);
    wake_.wait(guard, [&] { return job->done || stop_; });
    heard = std::move(job->result);
    return job->done && status_.model.empty();
}

ListenerStatus Listener::Status()
{
    std::lock_guard<std::mutex> guard(lock_);
    return status_;
}

void Listener::SetMicrophone(const wchar_t* state)
{
    std::lock_guard<std::mutex> guard(lock_);
    status_.microphone = state;
}

void Listener::DecodeLoop(std::wstring folder)
{
    Recognizer recognizer;
    std::string error;
    bool ok = recognizer.Load(NarrowPath(folder), error);
    {
        std::lock_guard<std::mutex> guard(lock_);
        status_.model = ok ? L"" : Widen(error);
    }
    std::vector<std::wstring> phrases;
    while (true) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> guard(lock_);
            wake_.wait(guard, [&] { return stop_ || !jobs_.empty(); });
            if (stop_)
                break;
            job = jobs_.front();
            jobs_.pop_front();
        }
        if (job->isPhrases) {
            phrases = job->phrases;
            std::vector<std::wstring> unheard;
            if (ok) {
                const Grammar& grammar = recognizer.SetPhrases(phrases);
                for (const GivenPronunciation& given : grammar.given) {
                    std::wstring line = given.word + L": said ";
                    for (size_t i = 0; i < given.phones.size(); i++)
                        line += (i ? L" or " : L"") + Widen(given.phones[i]);
                    unheard.push_back(line);
                }
                for (const UnheardPhrase& u : grammar.unheard) {
                    std::wstring line = phrases[u.phrase] + L": ";
                    for (size_t i = 0; i < u.unknown.size(); i++)
                        line += (i ? L", " : L"") + u.unknown[i];
                    if (u.unknown.empty())
                        line += L"(no words)";
                    unheard.push_back(line);
                }
            }
            std::lock_guard<std::mutex> guard(lock_);
            status_.unheard = unheard;
            continue;
        }
        std::vector<std::vector<int16_t>> utterances;
        if (job->recording) {
            Endpointer endpointer;
            endpointer.Feed(job->audio.data(), job->audio.size(), utterances);
            endpointer.Finish(utterances);
        } else {
            utterances.push_back(std::move(job->audio));
        }
        std::vector<Heard> result;
        for (const auto& utterance : utterances) {
            if (!ok)
                break;
            Recognition r = recognizer.Recognize(utterance.data(), utterance.size());
            Heard heard;
            if (r.entry >= 0)
                for (size_t p : recognizer.CurrentGrammar().entries[size_t(r.entry)].phrases)
                    heard.phrases.push_back(phrases[p]);
            heard.confidence = DWORD(r.confidence);
            heard.words = Widen(r.words);
            {
                std::lock_guard<std::mutex> guard(lock_);
                status_.heardAny = true;
                status_.lastPhrase = heard.phrases.empty() ? L"(not a command)" : heard.phrases[0];
                status_.lastConfidence = heard.confidence;
            }
            if (job->wait) {
                result.push_back(std::move(heard));
            } else {
                auto posted = new Heard(std::move(heard));
                if (!PostMessageW(window_, WMAPP_HEARD, 0, LPARAM(posted)))
                    delete posted;
            }
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            job->result = std::move(result);
            job->done = true;
        }
        wake_.notify_all();
    }
    // Whoever still waits is told there is nothing.
    wake_.notify_all();
}

// The microphone ------------------------------------------------------------

namespace {

struct Capture {
    HWAVEIN device = nullptr;
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // a buffer is full
    WAVEHDR headers[CaptureBuffers] = {};
    std::vector<int16_t> buffers[CaptureBuffers];
    int next = 0;

    ~Capture()
    {
        Close();
        CloseHandle(ready);
    }

    bool Open()
    {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = 16000;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = 32000;
        if (waveInOpen(&device, WAVE_MAPPER, &format, DWORD_PTR(ready), 0, CALLBACK_EVENT) !=
            MMSYSERR_NOERROR) {
            device = nullptr;
            return false;
        }
        for (int i = 0; i < CaptureBuffers; i++) {
            buffers[i].assign(CaptureBufferSamples, 0);
            headers[i] = WAVEHDR{};
            headers[i].lpData = reinterpret_cast<LPSTR>(buffers[i].data());
            headers[i].dwBufferLength = CaptureBufferSamples * 2;
            waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR));
            waveInAddBuffer(device, &headers[i], sizeof(WAVEHDR));
        }
        next = 0;
        if (waveInStart(device) != MMSYSERR_NOERROR) {
            Close();
            return false;
        }
        return true;
    }

    void Close()
    {
        if (!device)
            return;
        waveInReset(device);
        for (WAVEHDR& header : headers)
            waveInUnprepareHeader(device, &header, sizeof(WAVEHDR));
        waveInClose(device);
        device = nullptr;
    }
};

}  // namespace

void Listener::CaptureLoop()
{
    Capture capture;
    Endpointer endpointer;
    DWORD lastLevel = GetTickCount();
    while (true) {
        bool want;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (stop_)
                break;
            want = captureWanted_;
        }
        if (want && !capture.device) {
            if (!capture.Open()) {
                SetMicrophone(L"No microphone");
                WaitForSingleObject(captureEvent_, RetryInterval);
                continue;
            }
            SetMicrophone(L"Listening");
            endpointer = Endpointer();
        } else if (!want && capture.device) {
            capture.Close();
            SetMicrophone(L"Closed (not listening)");
        }
        if (!capture.device) {
            WaitForSingleObject(captureEvent_, INFINITE);
            continue;
        }
        HANDLE events[] = {captureEvent_, capture.ready};
        WaitForMultipleObjects(2, events, FALSE, 1000);
        std::vector<std::vector<int16_t>> utterances;
        // Buffers fill in the order they were given.
        while (capture.headers[capture.next].dwFlags & WHDR_DONE) {
            WAVEHDR& header = capture.headers[capture.next];
            endpointer.Feed(capture.buffers[capture.next].data(), header.dwBytesRecorded / 2,
                            utterances);
            header.dwFlags &= ~WHDR_DONE;
            header.dwBytesRecorded = 0;
            waveInAddBuffer(capture.device, &header, sizeof(WAVEHDR));
            capture.next = (capture.next + 1) % CaptureBuffers;
        }
        for (auto& utterance : utterances) {
            auto job = std::make_shared<Job>();
            job->audio = std::move(utterance);
            Queue(job);
        }
        if (GetTickCount() - lastLevel >= LevelInterval) {
            lastLevel = GetTickCount();
            PostMessageW(window_, WMAPP_LEVEL, WPARAM(endpointer.Level() * 0xFFFF / 100), 0);
        }
    }
}
