#include "speech/listener.h"

#include <new>

#include "speech/hearing.h"
#include "speech/listenstate.h"
#include "speech/recognizer.h"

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

void ListenState::Post(UINT msg, WPARAM wParam)
{
    std::lock_guard<std::mutex> guard(lock);
    if (window)
        PostMessageW(window, msg, wParam, 0);
}

void ListenState::SetDevice(Device state, const wchar_t* text)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        device = state;
        status.microphone = text;
    }
    Post(WMAPP_HEARING);
}

bool ListenState::Stopping()
{
    std::lock_guard<std::mutex> guard(lock);
    return stop;
}

// A thread's start: what to run and a reference to the shared state.
struct ThreadStart {
    void (*run)(ListenState&, const std::wstring&);
    std::shared_ptr<ListenState> state;
    std::wstring folder;
    HMODULE module;
};

static DWORD WINAPI ThreadMain(void* parameter)
{
    HMODULE module = static_cast<ThreadStart*>(parameter)->module;
    {
        std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(parameter));
        try {
            start->run(*start->state, start->folder);
        } catch (...) {
            // Out of memory: this thread ends; the dialog shows what it last knew.
        }
    }
    FreeLibraryAndExitThread(module, 0);
}

// Names a thread for debuggers and for the bench that tells the service's
// own CPU from the audio stack's. Windows before 10 has no thread names.
static void NameThread(HANDLE thread, const wchar_t* name)
{
    using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    auto set = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (set)
        set(thread, name);
}

// Starts a thread that holds the DLL until it has ended; null if it cannot.
static HANDLE StartThread(const wchar_t* name, void (*run)(ListenState&, const std::wstring&),
                          const std::shared_ptr<ListenState>& state, const std::wstring& folder)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&ThreadMain), &module))
        return nullptr;
    auto start = new (std::nothrow) ThreadStart{run, state, folder, module};
    HANDLE thread = start ? CreateThread(nullptr, 0, ThreadMain, start, 0, nullptr) : nullptr;
    if (!thread) {
        delete start;
        FreeLibrary(module);
    } else {
        NameThread(thread, name);
    }
    return thread;
}

static void Decode(ListenState& state, const std::wstring& folder);

static void Capture(ListenState& state, const std::wstring&)
{
    CaptureLoop(state);
}

Listener::Listener(HWND window, const std::wstring& folder)
    : state_(std::make_shared<ListenState>())
{
    state_->window = window;
    state_->status.model = L"Loading...";
    state_->status.microphone = L"Closed (not listening)";
    decoder_ = StartThread(L"Orvanta decode", Decode, state_, folder);
    capture_ = StartThread(L"Orvanta capture", Capture, state_, folder);
    if (!decoder_) {
        state_->model = ListenState::Failed;
        state_->status.model = L"The recognizer could not start";
    }
}

Listener::~Listener()
{
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->window = nullptr;
        state_->stop = true;
    }
    state_->jobs.Stop();
    SetEvent(state_->captureEvent);
    // An idle listener's threads are gone at once; one busy loading the model
    // or decoding finishes on its own and frees what it holds.
    for (HANDLE thread : {decoder_, capture_})
        if (thread) {
            WaitForSingleObject(thread, 200);
            CloseHandle(thread);
        }
}

void Listener::SetPhrases(const std::vector<std::wstring>& phrases)
{
    state_->jobs.SetPhrases(phrases);
}

void Listener::SetCapture(bool on)
{
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->captureWanted == on)
            return;
        state_->captureWanted = on;
    }
    SetEvent(state_->captureEvent);
    state_->Post(WMAPP_HEARING);
}

void Listener::SetDevice(const std::wstring& name)
{
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (state_->deviceName == name)
            return;
        state_->deviceName = name;
        state_->deviceChanged = true;
    }
    SetEvent(state_->captureEvent);
}

bool Listener::HearRecording(std::vector<int16_t> audio, uint32_t reply)
{
    Job job;
    job.kind = Job::Recording;
    job.audio = std::move(audio);
    job.reply = reply;
    bool loading;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        loading = state_->model == ListenState::Loading;
        if (state_->model == ListenState::Failed) {
            // Answered at once: nothing can be heard.
            Result result;
            result.reply = reply;
            result.loaded = false;
            state_->results.push_back(std::move(result));
            if (state_->window)
                PostMessageW(state_->window, WMAPP_HEARD, 0, 0);
            return false;
        }
    }
    state_->jobs.Push(std::move(job));
    return loading;
}

std::vector<Result> Listener::TakeResults()
{
    std::lock_guard<std::mutex> guard(state_->lock);
    std::vector<Result> results = std::move(state_->results);
    state_->results.clear();
    return results;
}

ListenerStatus Listener::Status()
{
    std::lock_guard<std::mutex> guard(state_->lock);
    ListenerStatus status = state_->status;
    if (state_->model == ListenState::Failed)
        status.interference = VoiceInterferenceNoModel;
    else if (state_->captureWanted && state_->device == Device::Failed)
        status.interference = VoiceInterferenceNoMicrophone;
    return status;
}

// The lines of the dialog's list of phrases that cannot be heard.
static std::vector<std::wstring> UnheardLines(const Grammar& grammar,
                                              const std::vector<std::wstring>& phrases)
{
    std::vector<std::wstring> lines;
    for (const UnheardPhrase& u : grammar.unheard) {
        std::wstring line = phrases[u.phrase] + L": ";
        for (size_t i = 0; i < u.unknown.size(); i++)
            line += (i ? L", " : L"") + u.unknown[i];
        if (u.unknown.empty())
            line += L"(no words)";
        lines.push_back(line);
    }
    return lines;
}

// The lines of the dialog's list of words sounded out, with their sounds.
static std::vector<std::wstring> SoundedLines(const Grammar& grammar)
{
    std::vector<std::wstring> lines;
    for (const GivenPronunciation& given : grammar.given) {
        std::wstring line = given.word + L": said ";
        for (size_t i = 0; i < given.phones.size(); i++)
            line += (i ? L" or " : L"") + Widen(given.phones[i]);
        lines.push_back(line);
    }
    return lines;
}

static Heard Recognize(Recognizer& recognizer, const std::vector<std::wstring>& phrases,
                       const int16_t* samples, size_t count)
{
    Recognition r = recognizer.Recognize(samples, count);
    Heard heard;
    if (r.entry >= 0)
        for (size_t p : recognizer.CurrentGrammar().entries[size_t(r.entry)].phrases)
            heard.phrases.push_back(phrases[p]);
    heard.confidence = DWORD(r.confidence);
    heard.words = Widen(r.words);
    return heard;
}

// A recording's utterances are numbered above the microphone's: its serial
// number in 19 bits and its own utterance number in 12 (minutes of words).
static const uint32_t RecordingNumbers = 0x80000000u;
static const uint32_t RecordingSerials = 1u << 19;

static void Decode(ListenState& state, const std::wstring& folder)
{
    Recognizer recognizer;
    std::string error;
    bool ok = recognizer.Load(NarrowPath(folder), error);
    {
        std::lock_guard<std::mutex> guard(state.lock);
        state.model = ok ? ListenState::Loaded : ListenState::Failed;
        state.status.model = ok ? L"" : Widen(error);
    }
    state.Post(WMAPP_HEARING);
    std::vector<std::wstring> phrases;
    Pauses pauses;  // of the microphone's utterances
    Heard soFar;    // the words so far of its utterance last heard
    uint32_t recordings = 0;
    // Each piece of an utterance the endpointer handed on, as Pauses tells.
    auto hear = [&](Pauses& of, Heard& wordsSoFar, uint32_t number, bool whole,
                    const std::vector<int16_t>& audio, std::vector<Heard>& out) {
        for (const Pauses::Span& span : of.Spans({audio, number, whole})) {
            Heard heard = span.again ? wordsSoFar
                                     : Recognize(recognizer, phrases, audio.data() + span.from,
                                                 span.to - span.from);
            if (span.from == 0)
                wordsSoFar = heard;
            heard.number = number;
            heard.from = span.from;
            heard.to = span.to;
            heard.whole = !span.quiet;
            out.push_back(std::move(heard));
        }
    };
    Job job;
    while (state.jobs.Pop(job)) {
        if (job.kind == Job::Phrases) {
            phrases = job.phrases;
            pauses = Pauses();
            std::vector<std::wstring> unheard;
            std::vector<std::wstring> sounded;
            if (ok) {
                const Grammar& grammar = recognizer.SetPhrases(phrases);
                unheard = UnheardLines(grammar, phrases);
                sounded = SoundedLines(grammar);
            }
            std::lock_guard<std::mutex> guard(state.lock);
            state.status.unheard = unheard;
            state.status.sounded = sounded;
            continue;
        }
        Result result;
        result.reply = job.reply;
        result.loaded = ok;
        if (ok && job.kind == Job::Recording) {
            // A recording is heard as the microphone would hear it; its
            // utterances are numbered apart from the microphone's.
            std::vector<Utterance> utterances;
            Hearing hearing;
            hearing.Prime(job.audio.data(), job.audio.size());
            hearing.Feed(job.audio.data(), job.audio.size(), utterances);
            hearing.Finish(utterances);
            recordings = (recordings + 1) % RecordingSerials;
            Pauses itsPauses;
            Heard itsSoFar;
            for (const Utterance& utterance : utterances)
                hear(itsPauses, itsSoFar,
                     RecordingNumbers | recordings << 12 | (utterance.number & 0xFFF),
                     utterance.whole, utterance.audio, result.heard);
        } else if (ok) {
            hear(pauses, soFar, job.number, job.whole, job.audio, result.heard);
        } else if (job.kind == Job::Utterance) {
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(state.lock);
            state.results.push_back(std::move(result));
            if (state.window)
                PostMessageW(state.window, WMAPP_HEARD, 0, 0);
        }
    }
}
