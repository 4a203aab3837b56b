// The speech stand-in for Wine tests: register it for the current user and
// speak phrases to whatever listens, as a person would with the say tool.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// regsvr32 /s on the stand-in DLL in BinDir(); true when regsvr32 succeeded.
bool RegisterSpeech();
bool UnregisterSpeech();

// Runs say.exe with these arguments (already quoted) and returns its exit
// code: 0 heard, 1 not heard, 2 bad usage, -1 if it did not run or finish.
// Pumps this thread's messages while waiting, so a listener on this thread
// hears it. output, if given, receives what say printed on stdout.
int RunSay(const std::wstring& arguments, std::string* output = nullptr);
// say "phrase" confidence
int Say(const std::wstring& phrase, int confidence = 100, std::string* output = nullptr);
// A recording made by tools/make-recordings before the tests, as a Windows path.
std::wstring RecordingPath(const char* name);
// say --wav on that recording.
int SayRecording(const char* name, std::string* output = nullptr);

#include "speech/voicecmd.h"

// Adds one command to a menu as the engine does; firstIndex, if given, receives its index.
inline HRESULT AddCommand(IVoiceCmdMenuW* menu, DWORD identifier, const wchar_t* phrase,
                          DWORD* firstIndex = nullptr)
{
    std::vector<BYTE> record = MakeVoiceCommandRecord(identifier, phrase);
    return menu->Add(1, SDATA{record.data(), DWORD(record.size())}, firstIndex);
}

// A notification sink for tests: it answers its interface and ignores every
// notification a test does not override. Made with new it deletes itself at
// the last Release; one that lives elsewhere overrides Released.
class TestSink : public IVoiceCmdNotifyW {
public:
    LONG refs = 0;
    virtual ~TestSink() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVoiceCmdNotifyW))
            return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        if (--refs)
            return refs;
        Released();
        return 0;
    }
    HRESULT STDMETHODCALLTYPE CommandRecognize(DWORD, const wchar_t*, DWORD,
                                               const VoiceMenuName*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CommandOther(const VoiceMenuName*, const wchar_t*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CommandStart() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE MenuActivate(const VoiceMenuName*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UtteranceBegin() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UtteranceEnd() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE VUMeter(WORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AttribChanged(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Interference(DWORD) override { return S_OK; }

protected:
    virtual void Released() { delete this; }
};

// A voice-command object set up as the engine sets it up: the sink
// registered, one menu ("Orvanta", "Main") with these commands, enabled,
// awake and active. Call from a thread in a single-threaded apartment.
struct ListeningService {
    IVoiceCmdW* voice = nullptr;
    IVoiceCmdAttributesW* attributes = nullptr;
    IVoiceCmdMenuW* menu = nullptr;

    HRESULT Start(IVoiceCmdNotifyW* sink,
                  const std::vector<std::pair<DWORD, const wchar_t*>>& commands);
    void Release();
};

// Opens the service's parameters dialog under this title and, once it shows,
// runs look on it from another thread, then closes it. False if it never
// showed.
bool InspectParametersDialog(IVoiceCmdW* voice, const wchar_t* title,
                             const std::function<void(HWND)>& look);
// A dialog control's text, and a list box's items.
std::wstring ItemText(HWND dialog, int id);
std::vector<std::wstring> ListItems(HWND dialog, int id);
