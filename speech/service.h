// The service's voice-command object and its menus: COM skins over the
// portable menus (speech/menus.h) and the listener. Utterances arrive on a
// message-only window owned by the thread that created the object, and the
// sink is only ever called on that thread.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "speech/listener.h"
#include "speech/menus.h"
#include "speech/voicecmd.h"

extern HMODULE SpeechModule;
extern LONG SpeechObjects;  // live objects and windows, for DllCanUnloadNow

// The answer to a say tool's recording, sent to its reply window.
struct RecordingOutcome {
    DWORD fired = 0;
    bool heard = true;  // false: no model, nothing could be heard
    std::wstring phrase;  // the first command's phrase as registered
};

// What the parameters dialog shows of the object.
struct ServiceView {
    DWORD threshold, enabled, awake;
    ListenerStatus listening;
    std::vector<std::pair<std::wstring, bool>> phrases;  // with whether active
    std::vector<HistoryEntry> history;
    std::wstring microphone;  // the chosen capture device; "" the default one
};

class VoiceCmd final : public IVoiceCmdW,
                       public IVoiceCmdAttributesW,
                       public IAttributesW,
                       public IVoiceCmdDialogsW {
public:
    static HRESULT Create(REFIID iid, void** out);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IVoiceCmdW
    HRESULT STDMETHODCALLTYPE Register(const wchar_t* site, IUnknown* notify, GUID notifyIid,
                                       DWORD flags, void* siteInfo) override;
    HRESULT STDMETHODCALLTYPE MenuCreate(const VoiceMenuName* name, const void* language,
                                         DWORD flags, IVoiceCmdMenuW** menu) override;
    // IVoiceCmdAttributesW
    HRESULT STDMETHODCALLTYPE EnabledGet(DWORD* enabled) override;
    HRESULT STDMETHODCALLTYPE EnabledSet(DWORD enabled) override;
    HRESULT STDMETHODCALLTYPE AwakeStateGet(DWORD* awake) override;
    HRESULT STDMETHODCALLTYPE AwakeStateSet(DWORD awake) override;
    HRESULT STDMETHODCALLTYPE ThresholdGet(DWORD* threshold) override;
    HRESULT STDMETHODCALLTYPE ThresholdSet(DWORD threshold) override;
    // IVoiceCmdDialogsW
    HRESULT STDMETHODCALLTYPE GeneralDlg(HWND owner, const wchar_t* title) override;
    HRESULT STDMETHODCALLTYPE TrainGeneralDlg(HWND owner, const wchar_t* title) override;

    // Called by the menus.
    int AddMenu(const MenuName& name);
    void RemoveMenu(int menu);
    void SetMenuActive(int menu, const VoiceMenuName& name, bool active);
    DWORD AddCommands(int menu, std::vector<MenuCommand> commands);

    // Called by the listener window, with a reference held. Each returns the
    // number of commands that fired.
    DWORD HearTyped(const std::wstring& phrase, DWORD confidence);
    // Queues a recording; true while the model is still loading.
    bool HearRecording(std::vector<int16_t> audio, uint32_t reply, bool& refused);
    // Delivers what the listener heard; recordings get their outcome.
    void TakeResults(std::vector<std::pair<uint32_t, RecordingOutcome>>& answers);
    void Level(WORD level);
    // Tells the sink when what keeps the service from hearing has changed.
    void HearingChanged();

    ServiceView View();
    // Listens on this capture device from now on ("" the default one), and
    // keeps the choice for this user.
    void ChooseMicrophone(const std::wstring& name);

private:
    VoiceCmd();
    ~VoiceCmd();
    DWORD Deliver(const Heard& heard, bool typed, std::wstring* registered);
    IVoiceCmdNotifyW* TakeSink();
    void AttribChanged(DWORD attribute);
    void UpdateListening();

    LONG refs_ = 1;
    HWND window_ = nullptr;
    DWORD thread_;
    std::mutex lock_;  // guards everything below; never held while calling the sink
    IVoiceCmdNotifyW* sink_ = nullptr;
    CommandMenus menus_;
    History history_;
    // The utterance whose words ran a command, and where those words ended:
    // what overlaps them is not heard again.
    struct {
        uint32_t number = 0;
        size_t to = 0;
    } ran_;
    DWORD told_ = VoiceInterferenceNone;  // the interference the sink last heard of
    std::wstring microphone_;
    Listener* listener_ = nullptr;
};

class VoiceMenu final : public IVoiceCmdMenuW {
public:
    VoiceMenu(VoiceCmd* owner, const VoiceMenuName& name);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Activate(HWND window, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Deactivate() override;
    HRESULT STDMETHODCALLTYPE Add(DWORD count, SDATA data, DWORD* firstIndex) override;

private:
    ~VoiceMenu();

    LONG refs_ = 1;
    VoiceCmd* owner_;  // referenced: the menu keeps its object alive
    VoiceMenuName name_;
    int id_;
};

// The listener window's class; false if it cannot be registered.
bool RegisterListenerClass();
