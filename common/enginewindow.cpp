#include "common/enginewindow.h"

// A hung engine must not freeze the program that asks.
constexpr UINT SendTimeout = 5000;
// The engine releases the speech service and saves its settings as it ends.
constexpr DWORD EngineExitTimeout = 10000;

std::string EngineMutexName()
{
    char user[257] = "";
    DWORD size = sizeof(user);
    GetUserNameA(user, &size);
    return std::string("Local\\Orvanta Engine ") + user;
}

HWND FindEngine()
{
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, nullptr, EngineTitle));)
        if (GetPropA(w, EngineWindowProperty))
            return w;
    return nullptr;
}

bool CloseEngine(HWND engine)
{
    DWORD id = 0;
    GetWindowThreadProcessId(engine, &id);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    DWORD_PTR answer;
    SendMessageTimeoutA(engine, WM_NOTIFY, CloseRequestParam, CloseRequestParam,
                        SMTO_ABORTIFHUNG, SendTimeout, &answer);
    if (IsWindow(engine))
        SendMessageTimeoutA(engine, RegisterWindowMessageA(CloseRequestMessage),
                            CloseRequestParam, CloseRequestParam, SMTO_ABORTIFHUNG, SendTimeout,
                            &answer);
    if (!process)
        return false;
    bool ended = WaitForSingleObject(process, EngineExitTimeout) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

static bool EngineRuns()
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, EngineMutexName().c_str());
    bool runs = mutex || GetLastError() == ERROR_ACCESS_DENIED;
    if (mutex)
        CloseHandle(mutex);
    return runs;
}

bool CloseRunningEngine()
{
    HWND engine = FindEngine();
    if (engine && !CloseEngine(engine))
        return false;
    return !EngineRuns();
}
