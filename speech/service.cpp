#include "speech/service.h"

#include <new>

#include "common/layout.h"
#include "speech/utterance.h"

HMODULE SpeechModule;
LONG SpeechObjects;

// The recognizer's model and dictionary live in "model" beside the DLL.
static std::wstring ModelFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD n;
    while ((n = GetModuleFileNameW(SpeechModule, &path[0], DWORD(path.size()))) == path.size())
        path.resize(path.size() * 2);
    path.resize(n);
    size_t slash = path.find_last_of(L"\\/");
    return path.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + L"model";
}

static MenuName NameOf(const VoiceMenuName& name)
{
    return {std::wstring(name.application, wcsnlen(name.application, VoiceNameLength)),
            std::wstring(name.state, wcsnlen(name.state, VoiceNameLength))};
}

static VoiceMenuName NameOf(const MenuName& name)
{
    VoiceMenuName out{};
    wcsncpy(out.application, name.application.c_str(), VoiceNameLength - 1);
    wcsncpy(out.state, name.state.c_str(), VoiceNameLength - 1);
    return out;
}

static std::wstring Wide(const char* ascii)
{
    return std::wstring(ascii, ascii + strlen(ascii));
}

// The user's chosen capture device, "" for the default one or when the value
// is missing or not a string of sensible size.
static std::wstring ChosenMicrophone()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(SpeechKeyPath).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return L"";
    std::wstring name = Wide(MicrophoneValue);
    DWORD type = 0, size = 0;
    std::wstring value;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size <= 1024) {
        value.resize(size / sizeof(wchar_t) + 1);
        DWORD got = size;
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value[0]),
                             &got) == ERROR_SUCCESS && type == REG_SZ)
            value.resize(wcsnlen(value.c_str(), got / sizeof(wchar_t)));
        else
            value.clear();
    }
    RegCloseKey(key);
    return value;
}

static void KeepMicrophone(const std::wstring& device)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, Wide(SpeechKeyPath).c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, Wide(MicrophoneValue).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(device.c_str()),
                   DWORD((device.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The time of day as the user reads it.
static std::wstring Now()
{
    wchar_t text[64] = L"";
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, text, 64);
    return text;
}

// The voice-command object ---------------------------------------------------

HRESULT VoiceCmd::Create(REFIID iid, void** out)
{
    *out = nullptr;
    if (!RegisterListenerClass())
        return HRESULT_FROM_WIN32(GetLastError());
    VoiceCmd* voice = nullptr;
    try {
        voice = new VoiceCmd;
        voice->window_ = CreateWindowExW(0, ListenerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                         nullptr, SpeechModule, voice);
        if (voice->window_) {
            voice->listener_ = new Listener(voice->window_, ModelFolder());
            voice->microphone_ = ChosenMicrophone();
            voice->listener_->SetDevice(voice->microphone_);
        }
    } catch (...) {
        // Out of memory: the object, if any, goes below without a listener.
    }
    if (!voice)
        return E_OUTOFMEMORY;
    HRESULT hr = voice->window_ ? voice->QueryInterface(iid, out) : E_FAIL;
    voice->Release();
    return hr;
}

VoiceCmd::VoiceCmd() : thread_(GetCurrentThreadId())
{
    InterlockedIncrement(&SpeechObjects);
}

VoiceCmd::~VoiceCmd()
{
    delete listener_;  // returns at once; its threads end by themselves
    if (window_) {
        // The window belongs to the creating thread; from any other it is
        // cut loose now and closes itself there.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        if (GetCurrentThreadId() == thread_)
            DestroyWindow(window_);
        else
            PostMessageW(window_, WM_CLOSE, 0, 0);
    }
    if (sink_)
        sink_->Release();
    InterlockedDecrement(&SpeechObjects);
}

HRESULT VoiceCmd::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IVoiceCmdW))
        *out = static_cast<IVoiceCmdW*>(this);
    else if (IsEqualIID(iid, IID_IVoiceCmdAttributesW))
        *out = static_cast<IVoiceCmdAttributesW*>(this);
    else if (IsEqualIID(iid, IID_IAttributesW))
        *out = static_cast<IAttributesW*>(this);
    else if (IsEqualIID(iid, IID_IVoiceCmdDialogsW))
        *out = static_cast<IVoiceCmdDialogsW*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG VoiceCmd::AddRef()
{
    return InterlockedIncrement(&refs_);
}

ULONG VoiceCmd::Release()
{
    LONG refs = InterlockedDecrement(&refs_);
    if (!refs)
        delete this;
    return refs;
}

HRESULT VoiceCmd::Register(const wchar_t* site, IUnknown* notify, GUID notifyIid, DWORD flags,
                           void* siteInfo)
{
    IVoiceCmdNotifyW* sink = nullptr;
    if (notify) {
        if (!IsEqualIID(notifyIid, IID_IVoiceCmdNotifyW))
            return E_NOINTERFACE;
        HRESULT hr = notify->QueryInterface(notifyIid, reinterpret_cast<void**>(&sink));
        if (FAILED(hr))
            return hr;
        if (!sink)
            return E_NOINTERFACE;
    }
    IVoiceCmdNotifyW* old;
    {
        std::lock_guard<std::mutex> guard(lock_);
        old = sink_;
        sink_ = sink;
        told_ = VoiceInterferenceNone;  // a new sink has heard of nothing yet
    }
    if (old)
        old->Release();
    HearingChanged();
    return S_OK;
}

HRESULT VoiceCmd::MenuCreate(const VoiceMenuName* name, const void* language, DWORD flags,
                             IVoiceCmdMenuW** menu)
{
    if (!menu)
        return E_POINTER;
    *menu = nullptr;
    if (!name)
        return E_POINTER;
    try {
        *menu = new VoiceMenu(this, *name);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

int VoiceCmd::AddMenu(const MenuName& name)
{
    std::lock_guard<std::mutex> guard(lock_);
    return menus_.Create(name);
}

void VoiceCmd::RemoveMenu(int menu)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        menus_.Remove(menu);
    }
    UpdateListening();
}

void VoiceCmd::SetMenuActive(int menu, const VoiceMenuName& name, bool active)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        menus_.SetActive(menu, active);
    }
    UpdateListening();
    if (IVoiceCmdNotifyW* sink = TakeSink()) {
        sink->MenuActivate(&name, active);
        sink->Release();
    }
}

DWORD VoiceCmd::AddCommands(int menu, std::vector<MenuCommand> commands)
{
    DWORD first;
    {
        std::lock_guard<std::mutex> guard(lock_);
        first = DWORD(menus_.Add(menu, std::move(commands)));
    }
    UpdateListening();
    return first;
}

// The recognizer listens for the active phrases; the listener's queue drops
// a list like the last one, so only a real change rebuilds the grammar.
void VoiceCmd::UpdateListening()
{
    std::vector<std::wstring> phrases;
    bool capture;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!listener_)
            return;
        phrases = menus_.ActivePhrases();
        capture = menus_.Listening();
    }
    listener_->SetPhrases(phrases);
    listener_->SetCapture(capture);
}

// Returns the sink with a reference of the caller's, or null.
IVoiceCmdNotifyW* VoiceCmd::TakeSink()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (sink_)
        sink_->AddRef();
    return sink_;
}

void VoiceCmd::AttribChanged(DWORD attribute)
{
    if (IVoiceCmdNotifyW* sink = TakeSink()) {
        sink->AttribChanged(attribute);
        sink->Release();
    }
}

HRESULT VoiceCmd::EnabledGet(DWORD* enabled)
{
    if (!enabled)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(lock_);
    *enabled = menus_.enabled;
    return S_OK;
}

HRESULT VoiceCmd::EnabledSet(DWORD enabled)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        menus_.enabled = enabled != 0;
    }
    UpdateListening();
    AttribChanged(VoiceAttribEnabled);
    return S_OK;
}

HRESULT VoiceCmd::AwakeStateGet(DWORD* awake)
{
    if (!awake)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(lock_);
    *awake = menus_.awake;
    return S_OK;
}

HRESULT VoiceCmd::AwakeStateSet(DWORD awake)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        menus_.awake = awake != 0;
    }
    UpdateListening();
    AttribChanged(VoiceAttribAwake);
    return S_OK;
}

HRESULT VoiceCmd::ThresholdGet(DWORD* threshold)
{
    if (!threshold)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(lock_);
    *threshold = menus_.threshold;
    return S_OK;
}

HRESULT VoiceCmd::ThresholdSet(DWORD threshold)
{
    if (threshold > MaxConfidence)
        return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> guard(lock_);
        menus_.threshold = threshold;
    }
    AttribChanged(VoiceAttribThreshold);
    return S_OK;
}

// Hearing ----------------------------------------------------------------------

DWORD VoiceCmd::HearTyped(const std::wstring& phrase, DWORD confidence)
{
    if (PhraseKey(phrase.data(), phrase.size()).empty())
        return 0;
    Heard heard;
    heard.phrases.push_back(phrase);
    heard.confidence = confidence;
    heard.words = phrase;
    return Deliver(heard, true, nullptr);
}

DWORD VoiceCmd::Deliver(const Heard& heard, bool typed, std::wstring* registered)
{
    std::vector<std::wstring> keys;
    for (const std::wstring& phrase : heard.phrases)
        keys.push_back(PhraseKey(phrase.data(), phrase.size()));
    std::vector<Fired> fired;
    IVoiceCmdNotifyW* sink;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Words that already ran a command are not heard again; words after
        // them and a pause are.
        if (heard.number && heard.number == ran_.number && heard.from < ran_.to)
            return 0;
        Outcome outcome = menus_.Match(keys, heard.confidence, fired);
        if (!heard.whole && outcome != Outcome::Ran)
            return 0;  // the whole utterance will tell
        if (outcome == Outcome::Ran && heard.number)
            ran_ = {heard.number, heard.to};
        history_.Add({Now(), heard.phrases.empty() ? L"(not a command)" : heard.phrases[0],
                      heard.confidence, outcome});
        if (outcome == Outcome::Asleep || !sink_)
            return 0;
        sink = sink_;
        sink->AddRef();
    }
    if (registered && !fired.empty())
        *registered = fired[0].phrase;
    sink->UtteranceBegin();
    for (const Fired& one : fired) {
        VoiceMenuName menu = NameOf(one.menu);
        sink->CommandRecognize(one.identifier, typed ? heard.words.c_str() : one.phrase.c_str(),
                               heard.confidence, &menu);
    }
    if (fired.empty())
        sink->CommandOther(nullptr, heard.words.c_str());
    sink->UtteranceEnd();
    sink->Release();
    return DWORD(fired.size());
}

bool VoiceCmd::HearRecording(std::vector<int16_t> audio, uint32_t reply, bool& refused)
{
    refused = !listener_;
    return listener_ && listener_->HearRecording(std::move(audio), reply);
}

void VoiceCmd::TakeResults(std::vector<std::pair<uint32_t, RecordingOutcome>>& answers)
{
    if (!listener_)
        return;
    for (const Result& result : listener_->TakeResults()) {
        RecordingOutcome outcome;
        outcome.heard = result.loaded;
        for (const Heard& heard : result.heard)
            outcome.fired += Deliver(heard, false, outcome.fired ? nullptr : &outcome.phrase);
        if (result.reply)
            answers.emplace_back(result.reply, outcome);
    }
}

void VoiceCmd::Level(WORD level)
{
    if (IVoiceCmdNotifyW* sink = TakeSink()) {
        sink->VUMeter(level);
        sink->Release();
    }
}

void VoiceCmd::HearingChanged()
{
    DWORD now = listener_ ? listener_->Status().interference : DWORD(VoiceInterferenceNoModel);
    IVoiceCmdNotifyW* sink;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (now == told_ || !sink_)
            return;
        told_ = now;
        sink = sink_;
        sink->AddRef();
    }
    sink->Interference(now);
    sink->Release();
}

ServiceView VoiceCmd::View()
{
    ServiceView view;
    if (listener_)
        view.listening = listener_->Status();
    else
        view.listening.model = L"The recognizer could not start";
    std::lock_guard<std::mutex> guard(lock_);
    view.threshold = menus_.threshold;
    view.enabled = menus_.enabled;
    view.awake = menus_.awake;
    view.phrases = menus_.AllPhrases();
    view.history = history_.Entries();
    view.microphone = microphone_;
    return view;
}

void VoiceCmd::ChooseMicrophone(const std::wstring& name)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        microphone_ = name;
    }
    KeepMicrophone(name);
    if (listener_)
        listener_->SetDevice(name);
}
