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

static bool IsOrvantaSpeechServer(const std::string& path)
{
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    return lstrcmpiA(name.c_str(), SpeechServerName) == 0;
}

bool AnotherSpeechServerRegistered()
{
    for (const std::string& path :
         { ServerIn(HKEY_CURRENT_USER, UserSpeechServerKeyPath),
           ServerIn(HKEY_CLASSES_ROOT, RootSpeechServerKeyPath) })
        if (!path.empty() && !IsOrvantaSpeechServer(path))
            return true;
    return false;
}

bool RegisterSpeechServer(const std::string& dll)
{
    HMODULE module = LoadLibraryExA(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return false;
    using Entry = HRESULT(STDAPICALLTYPE*)();
    auto entry = reinterpret_cast<Entry>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    bool done = entry && SUCCEEDED(entry());
    FreeLibrary(module);
    return done;
}

// The server key first, then the class key, which stays if others put keys in it.
static void DeleteIfNaming(HKEY root, const char* serverKeyPath, const std::string& dll)
{
    if (lstrcmpiA(ServerIn(root, serverKeyPath).c_str(), dll.c_str()))
        return;
    std::string classKey = serverKeyPath;
    classKey.erase(classKey.rfind('\\'));
    RegDeleteKeyA(root, serverKeyPath);
    RegDeleteKeyA(root, classKey.c_str());
}

void UnregisterSpeechServer(const std::string& dll)
{
    DeleteIfNaming(HKEY_CURRENT_USER, UserSpeechServerKeyPath, dll);
    DeleteIfNaming(HKEY_CLASSES_ROOT, RootSpeechServerKeyPath, dll);
}
