// The DLL's entry points: the class object for the voice-command class and
// per-user registration by regsvr32.
#include <olectl.h>

#include <string>

#include "common/speechserver.h"
#include "speech/service.h"
#include "speech/utterance.h"

static LONG ServerLocks;

class ClassFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    // The class object is static: it lives as long as the DLL.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return VoiceCmd::Create(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        if (lock)
            InterlockedIncrement(&ServerLocks);
        else
            InterlockedDecrement(&ServerLocks);
        return S_OK;
    }
};

static ClassFactory Factory;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        SpeechModule = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // Unloaded while the process goes on: the class must not outlive its procedure.
        UnregisterClassW(ListenerClass, instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_VoiceCmd))
        return CLASS_E_CLASSNOTAVAILABLE;
    return Factory.QueryInterface(iid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    return SpeechObjects == 0 && ServerLocks == 0 ? S_OK : S_FALSE;
}

static std::wstring ModulePath()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(SpeechModule, path, MAX_PATH);
    return length && length < MAX_PATH ? path : L"";
}

// Per user, as a speech runtime installed without administrator rights; an
// entry that names another service stays that service's.
extern "C" HRESULT STDAPICALLTYPE DllRegisterServer()
{
    std::wstring path = ModulePath();
    return !path.empty() && WriteSpeechServer(path) == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    std::wstring path = ModulePath();
    return !path.empty() && DeleteSpeechServer(path) == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}
