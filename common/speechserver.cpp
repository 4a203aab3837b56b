#include "common/speechserver.h"

#include <windows.h>

#include "common/layout.h"

static std::string ServerIn(HKEY root, const char* keyPath)
{
    HKEY key;
    if (RegOpenKeyExA(root, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    char path[MAX_PATH + 1] = "";
    DWORD size = MAX_PATH, type = 0;
    LONG error = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    return error == ERROR_SUCCESS && type == REG_SZ ? path : "";
}

std::string UserSpeechServer()
{
    return ServerIn(HKEY_CURRENT_USER, UserSpeechServerKeyPath);
}

static bool IsOrvantaSpeechServer(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    return lstrcmpiA(name.c_str(), SpeechServerName) == 0;
}

bool AnotherSpeechServerRegistered()
{
    for (const std::string& path :
         { UserSpeechServer(), ServerIn(HKEY_CLASSES_ROOT, RootSpeechServerKeyPath) })
        if (!path.empty() && !IsOrvantaSpeechServer(path))
            return true;
    return false;
}

bool CallSpeechServer(const std::string& dll, const char* entry)
{
    HMODULE module = LoadLibraryExA(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return false;
    using Entry = HRESULT(STDAPICALLTYPE*)();
    auto call = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, entry)));
    bool done = call && SUCCEEDED(call());
    FreeLibrary(module);
    return done;
}
