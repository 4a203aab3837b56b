#include "speech/service.h"

#include <algorithm>
#include <memory>
#include <new>

#include "speech/utterance.h"

HMODULE SpeechModule;
LONG SpeechObjects;

// Reads one record at data[offset]; advances offset past it.
static bool ParseRecord(const BYTE* data, DWORD size, DWORD& offset, MenuCommand& command)
{
    VoiceCommandRecord header;
    if (size - offset < sizeof(header))
        return false;
    memcpy(&header, data + offset, sizeof(header));
    if (header.size < sizeof(header) || header.size > size - offset)
        return false;
    if (header.commandOffset < sizeof(header) || header.commandOffset >= header.size)
        return false;
    // The phrase must end within the record.
    const BYTE* text = data + offset + header.commandOffset;
    size_t chars = (header.size - header.commandOffset) / sizeof(wchar_t);
    std::wstring phrase;
    for (size_t i = 0;; i++) {
        if (i == chars)
            return false;
        wchar_t c;
        memcpy(&c, text + i * sizeof(wchar_t), sizeof(c));
        if (!c)
            break;
        phrase += c;
    }
    command.identifier = header.identifier;
    command.key = PhraseKey(phrase.data(), phrase.size());
    command.phrase = std::move(phrase);
    offset += header.size;
    return !command.key.empty();
}

bool ParseCommandRecords(DWORD count, const SDATA& data, std::vector<MenuCommand>& out)
{
    if (count && !data.data)
        return false;
    DWORD offset = 0;
    for (DWORD i = 0; i < count; i++) {
        MenuCommand command;
        if (!ParseRecord(static_cast<const BYTE*>(data.data), data.size, offset, command))
            return false;
        out.push_back(std::move(command));
    }
    return true;
}

// The listener window ------------------------------------------------------

static LRESULT OnCopyData(VoiceCmd* voice, const COPYDATASTRUCT* cds)
{
    UtteranceHeader header;
    if (!voice || !cds || cds->dwData != UtteranceTag || cds->cbData < sizeof(header) ||
        !cds->lpData)
        return 0;
    memcpy(&header, cds->lpData, sizeof(header));
    if (header.confidence > MaxConfidence)
        return 0;
    const BYTE* text = static_cast<const BYTE*>(cds->lpData) + sizeof(header);
    std::wstring phrase((cds->cbData - sizeof(header)) / sizeof(wchar_t), L'\0');
    memcpy(&phrase[0], text, phrase.size() * sizeof(wchar_t));
    phrase.resize(wcsnlen(phrase.c_str(), phrase.size()));
    return voice->Hear(phrase, header.confidence);
}

// A recording from the say tool; the phrase heard goes back to its window.
static LRESULT OnRecording(VoiceCmd* voice, const COPYDATASTRUCT* cds)
{
    RecordingHeader header;
    if (!voice || cds->cbData < sizeof(header) || !cds->lpData)
        return 0;
    memcpy(&header, cds->lpData, sizeof(header));
    std::vector<int16_t> audio((cds->cbData - sizeof(header)) / sizeof(int16_t));
    memcpy(audio.data(), static_cast<const BYTE*>(cds->lpData) + sizeof(header),
           audio.size() * sizeof(int16_t));
    std::wstring registered;
    DWORD fired = voice->HearRecording(std::move(audio), registered);
    HWND reply = HWND(ULongToHandle(header.replyWindow));
    if (fired && IsWindow(reply)) {
        COPYDATASTRUCT answer{RecordingTag, DWORD(registered.size() * sizeof(wchar_t)),
                              &registered[0]};
        DWORD_PTR ignored;
        SendMessageTimeoutW(reply, WM_COPYDATA, 0, LPARAM(&answer), SMTO_ABORTIFHUNG, 5000,
                            &ignored);
    }
    return fired;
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
    auto voice = reinterpret_cast<VoiceCmd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_COPYDATA) {
        auto cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        try {
            if (cds && cds->dwData == RecordingTag)
                return OnRecording(voice, cds);
            return OnCopyData(voice, cds);
        } catch (const std::bad_alloc&) {
            return 0;  // too long to hear
        }
    }
    if (msg == WMAPP_HEARD) {
        std::unique_ptr<Heard> heard(reinterpret_cast<Heard*>(lParam));
        if (voice)
            voice->Deliver(*heard, false);
        return 0;
    }
    if (msg == WMAPP_LEVEL) {
        if (voice)
            voice->Level(WORD(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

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

static bool RegisterListenerClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ListenerProc;
    wc.hInstance = SpeechModule;
    wc.lpszClassName = ListenerClass;
    return RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The voice-command object ---------------------------------------------------

HRESULT VoiceCmd::Create(REFIID iid, void** out)
{
    *out = nullptr;
    if (!RegisterListenerClass())
        return HRESULT_FROM_WIN32(GetLastError());
    auto voice = new (std::nothrow) VoiceCmd;
    if (!voice)
        return E_OUTOFMEMORY;
    voice->window_ = CreateWindowExW(0, ListenerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, SpeechModule, voice);
    if (voice->window_)
        voice->listener_ = new (std::nothrow) Listener(voice->window_, ModelFolder());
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
    delete listener_;  // its threads end before the window goes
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
    }
    if (old)
        old->Release();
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
    auto created = new (std::nothrow) VoiceMenu(this, *name);
    if (!created)
        return E_OUTOFMEMORY;
    std::lock_guard<std::mutex> guard(lock_);
    menus_.push_back(created);
    *menu = created;
    return S_OK;
}

void VoiceCmd::MenuGone(VoiceMenu* menu)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (size_t i = 0; i < menus_.size(); i++)
        if (menus_[i] == menu) {
            menus_.erase(menus_.begin() + i);
            break;
        }
}

void VoiceCmd::UpdateListening()
{
    std::vector<std::wstring> phrases;
    bool capture = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!listener_)
            return;
        for (VoiceMenu* menu : menus_) {
            if (!menu->Active())
                continue;
            capture = true;
            for (const MenuCommand& command : menu->Commands())
                phrases.push_back(command.phrase);
        }
        capture = capture && enabled_ && awake_;
    }
    listener_->SetPhrases(phrases);
    listener_->SetCapture(capture);
}

ListenerStatus VoiceCmd::ListeningStatus()
{
    if (!listener_) {
        ListenerStatus status;
        status.model = L"The recognizer could not start";
        return status;
    }
    return listener_->Status();
}

// Returns the sink with a reference of the caller's, or null.
IVoiceCmdNotifyW* VoiceCmd::TakeSink()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (sink_)
        sink_->AddRef();
    return sink_;
}

void VoiceCmd::MenuActivated(const VoiceMenuName& name, bool active)
{
    if (IVoiceCmdNotifyW* sink = TakeSink()) {
        sink->MenuActivate(&name, active);
        sink->Release();
    }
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
    *enabled = enabled_;
    return S_OK;
}

HRESULT VoiceCmd::EnabledSet(DWORD enabled)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        enabled_ = enabled != 0;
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
    *awake = awake_;
    return S_OK;
}

HRESULT VoiceCmd::AwakeStateSet(DWORD awake)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        awake_ = awake != 0;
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
    *threshold = threshold_;
    return S_OK;
}

HRESULT VoiceCmd::ThresholdSet(DWORD threshold)
{
    if (threshold > MaxConfidence)
        return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> guard(lock_);
        threshold_ = threshold;
    }
    AttribChanged(VoiceAttribThreshold);
    return S_OK;
}

struct Match {
    DWORD identifier;
    VoiceMenuName menu;
    std::wstring phrase;  // as told to the sink
};

DWORD VoiceCmd::Hear(const std::wstring& phrase, DWORD confidence)
{
    if (PhraseKey(phrase.data(), phrase.size()).empty())
        return 0;
    Heard heard;
    heard.phrases.push_back(phrase);
    heard.confidence = confidence;
    heard.words = phrase;
    return Deliver(heard, true);
}

DWORD VoiceCmd::Deliver(const Heard& heard, bool typed, std::wstring* registered)
{
    std::vector<std::wstring> keys;
    for (const std::wstring& phrase : heard.phrases)
        keys.push_back(PhraseKey(phrase.data(), phrase.size()));
    std::vector<Match> matches;
    IVoiceCmdNotifyW* sink;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!enabled_ || !awake_ || !sink_)
            return 0;
        if (heard.confidence >= threshold_)
            for (VoiceMenu* menu : menus_)
                for (const MenuCommand& command : menu->Commands())
                    if (menu->Active() &&
                        std::find(keys.begin(), keys.end(), command.key) != keys.end())
                        matches.push_back({command.identifier, menu->Name(),
                                           typed ? heard.words : command.phrase});
        sink = sink_;
        sink->AddRef();
    }
    if (registered && !matches.empty())
        *registered = matches[0].phrase;
    // The sink may call back into us, or release us, while it is told.
    AddRef();
    sink->UtteranceBegin();
    for (const Match& match : matches)
        sink->CommandRecognize(match.identifier, match.phrase.c_str(), heard.confidence,
                               &match.menu);
    if (matches.empty())
        sink->CommandOther(nullptr, heard.words.c_str());
    sink->UtteranceEnd();
    sink->Release();
    Release();
    return DWORD(matches.size());
}

DWORD VoiceCmd::HearRecording(std::vector<int16_t> audio, std::wstring& registered)
{
    std::vector<Heard> heard;
    if (!listener_ || !listener_->HearRecording(std::move(audio), heard))
        return 0;
    DWORD fired = 0;
    for (const Heard& one : heard)
        fired += Deliver(one, false, fired ? nullptr : &registered);
    return fired;
}

void VoiceCmd::Level(WORD level)
{
    if (IVoiceCmdNotifyW* sink = TakeSink()) {
        sink->VUMeter(level);
        sink->Release();
    }
}

std::vector<HeardPhrase> VoiceCmd::Phrases()
{
    std::vector<HeardPhrase> phrases;
    std::lock_guard<std::mutex> guard(lock_);
    for (VoiceMenu* menu : menus_)
        for (const MenuCommand& command : menu->Commands())
            phrases.push_back({command.phrase, menu->Active()});
    return phrases;
}

// A menu ------------------------------------------------------------------------

VoiceMenu::VoiceMenu(VoiceCmd* owner, const VoiceMenuName& name) : owner_(owner), name_(name)
{
    owner_->AddRef();
    name_.application[VoiceNameLength - 1] = 0;
    name_.state[VoiceNameLength - 1] = 0;
}

VoiceMenu::~VoiceMenu()
{
    owner_->MenuGone(this);
    owner_->UpdateListening();
    owner_->Release();
}

HRESULT VoiceMenu::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVoiceCmdMenuW)) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = static_cast<IVoiceCmdMenuW*>(this);
    AddRef();
    return S_OK;
}

ULONG VoiceMenu::AddRef()
{
    return InterlockedIncrement(&refs_);
}

ULONG VoiceMenu::Release()
{
    LONG refs = InterlockedDecrement(&refs_);
    if (!refs)
        delete this;
    return refs;
}

HRESULT VoiceMenu::SetActive(bool active)
{
    {
        std::lock_guard<std::mutex> guard(owner_->Lock());
        active_ = active;
    }
    owner_->UpdateListening();
    owner_->MenuActivated(name_, active);
    return S_OK;
}

HRESULT VoiceMenu::Activate(HWND window, DWORD flags)
{
    return SetActive(true);
}

HRESULT VoiceMenu::Deactivate()
{
    return SetActive(false);
}

HRESULT VoiceMenu::Add(DWORD count, SDATA data, DWORD* firstIndex)
{
    try {
        std::vector<MenuCommand> added;
        if (!ParseCommandRecords(count, data, added))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> guard(owner_->Lock());
        commands_.reserve(commands_.size() + added.size());
        if (firstIndex)
            *firstIndex = DWORD(commands_.size());
        for (MenuCommand& command : added)
            commands_.push_back(std::move(command));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    owner_->UpdateListening();
    return S_OK;
}
