// The bench tools' use of the registered speech service (Windows): one menu
// of phrases, enabled, awake and active, as the engine sets it up, listening
// to the default capture device while messages are dispatched.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "speech/voicecmd.h"

struct BenchService {
    IVoiceCmdW* voice = nullptr;
    IVoiceCmdAttributesW* attributes = nullptr;
    IVoiceCmdMenuW* menu = nullptr;

    // Creates the service with these phrases active (a phrase's identifier is
    // its index) and sink, if any, told of what is heard; false, said on
    // stderr for tool, when the service is not registered.
    bool Open(const char* tool, const std::vector<std::wstring>& phrases, IVoiceCmdNotifyW* sink)
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(CoCreateInstance(CLSID_VoiceCmd, nullptr, CLSCTX_INPROC_SERVER, IID_IVoiceCmdW,
                                    reinterpret_cast<void**>(&voice)))) {
            fprintf(stderr, "%s: the speech service is not registered\n", tool);
            return false;
        }
        if (sink)
            voice->Register(nullptr, sink, IID_IVoiceCmdNotifyW, 1, nullptr);
        voice->QueryInterface(IID_IVoiceCmdAttributesW, reinterpret_cast<void**>(&attributes));
        VoiceMenuName name{};
        wcscpy(name.application, L"Bench");
        wcscpy(name.state, L"Main");
        voice->MenuCreate(&name, nullptr, 1, &menu);
        for (size_t i = 0; i < phrases.size(); i++) {
            std::vector<BYTE> record = MakeVoiceCommandRecord(DWORD(i), phrases[i].c_str());
            menu->Add(1, SDATA{record.data(), DWORD(record.size())}, nullptr);
        }
        attributes->EnabledSet(1);
        attributes->AwakeStateSet(1);
        menu->Activate(nullptr, 0);
        return true;
    }

    // Dispatches messages for this long, looking every step milliseconds.
    static void Run(DWORD milliseconds, DWORD step)
    {
        DWORD start = GetTickCount();
        while (GetTickCount() - start < milliseconds) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, step, QS_ALLINPUT);
        }
    }

    ~BenchService()
    {
        if (menu)
            menu->Release();
        if (attributes)
            attributes->Release();
        if (voice)
            voice->Release();
        CoUninitialize();
    }
};
