#include "common/speechserver.h"

#include <windows.h>

#include <vector>

#include "common/layout.h"

// Wine does not merge the per-user classes into the classes root, where COM
// looks: the service is registered in both.
static const struct {
    HKEY root;
    const char* serverKeyPath;
} Places[] = {
    { HKEY_CURRENT_USER, UserSpeechServerKeyPath },
    { HKEY_CLASSES_ROOT, RootSpeechServerKeyPath },
};

static std::wstring Widened(const std::string& text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0);
    std::wstring wide(length, L'\0');
    if (length)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), int(text.size()), &wide[0], length);
    return wide;
}

static bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The path as the system completes it, long names for short ones where the
// file is there, in capitals; "" for a path that does not start from a drive's
// root or a share, which the system would take from the current folder.
static std::wstring CanonicalPath(const std::wstring& path)
{
    bool drive = path.size() >= 3 && (path[0] | 0x20) >= L'a' && (path[0] | 0x20) <= L'z' &&
                 path[1] == L':' && IsSeparator(path[2]);
    bool share = path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]);
    if (!drive && !share)
        return L"";
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    DWORD length = size ? GetFullPathNameW(path.c_str(), size, &full[0], nullptr) : 0;
    if (!length || length >= size)
        return L"";
    full.resize(length);
    size = GetLongPathNameW(full.c_str(), nullptr, 0);
    std::wstring longer(size, L'\0');
    length = size ? GetLongPathNameW(full.c_str(), &longer[0], size) : 0;
    if (length && length < size)
        full = longer.substr(0, length);
    CharUpperBuffW(&full[0], DWORD(full.size()));
    return full;
}

bool SameServerPath(const std::wstring& a, const std::wstring& b)
{
    std::wstring first = CanonicalPath(a);
    return !first.empty() && first == CanonicalPath(b);
}

// True when root holds a server entry for the class; path receives the file
// it names ("" when its value is not text). An empty value is no entry.
static bool ServerIn(HKEY root, const char* serverKeyPath, std::wstring& path)
{
    path.clear();
    HKEY key;
    if (RegOpenKeyExA(root, serverKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    LONG error = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size);
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');  // room for a missing end
    if (error == ERROR_SUCCESS)
        error = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                                 &size);
    RegCloseKey(key);
    if (error == ERROR_FILE_NOT_FOUND)
        return false;
    if (error == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        path = text.data();
        if (path.empty())
            return false;
        if (type == REG_EXPAND_SZ) {
            DWORD length = ExpandEnvironmentStringsW(path.c_str(), nullptr, 0);
            std::vector<wchar_t> expanded(length + 1, L'\0');
            if (length && ExpandEnvironmentStringsW(path.c_str(), expanded.data(), length) == length)
                path = expanded.data();
        }
    }
    return true;
}

static std::string ClassKeyOf(const char* serverKeyPath)
{
    std::string classKey = serverKeyPath;
    return classKey.erase(classKey.rfind('\\'));
}

static LONG SetText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          DWORD((text.size() + 1) * sizeof(wchar_t)));
}

static LONG WriteServer(HKEY root, const char* serverKeyPath, const std::wstring& dll)
{
    HKEY key;
    LONG error = RegCreateKeyExA(root, ClassKeyOf(serverKeyPath).c_str(), 0, nullptr, 0,
                                 KEY_SET_VALUE, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS)
        return error;
    error = SetText(key, nullptr, L"Orvanta voice command service");
    RegCloseKey(key);
    if (error == ERROR_SUCCESS)
        error = RegCreateKeyExA(root, serverKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr);
    if (error != ERROR_SUCCESS)
        return error;
    error = SetText(key, nullptr, dll);
    if (error == ERROR_SUCCESS)
        error = SetText(key, L"ThreadingModel", L"Apartment");
    RegCloseKey(key);
    return error;
}

// The server key, then the class key, which stays if others put keys in it.
static LONG DeleteServer(HKEY root, const char* serverKeyPath)
{
    LONG error = RegDeleteKeyA(root, serverKeyPath);
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
        return error;
    RegDeleteKeyA(root, ClassKeyOf(serverKeyPath).c_str());
    return ERROR_SUCCESS;
}

// Per user the registration is what was asked for; in the classes root it
// replaces nobody else's.
long WriteSpeechServer(const std::wstring& dll)
{
    for (const auto& place : Places) {
        std::wstring registered;
        if (place.root == HKEY_CLASSES_ROOT && ServerIn(place.root, place.serverKeyPath, registered) &&
            !SameServerPath(registered, dll))
            continue;
        if (LONG error = WriteServer(place.root, place.serverKeyPath, dll))
            return error;
    }
    return ERROR_SUCCESS;
}

long DeleteSpeechServer(const std::wstring& dll)
{
    LONG result = ERROR_SUCCESS;
    for (const auto& place : Places) {
        std::wstring registered;
        if (!ServerIn(place.root, place.serverKeyPath, registered) || !SameServerPath(registered, dll))
            continue;
        if (LONG error = DeleteServer(place.root, place.serverKeyPath))
            result = error;
    }
    return result;
}

static bool IsOrvantaSpeechServer(const std::wstring& path)
{
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    return !path.empty() && lstrcmpiW(name.c_str(), Widened(SpeechServerName).c_str()) == 0;
}

bool AnotherSpeechServerRegistered()
{
    for (const auto& place : Places) {
        std::wstring registered;
        if (ServerIn(place.root, place.serverKeyPath, registered) && !IsOrvantaSpeechServer(registered))
            return true;
    }
    return false;
}

void UnregisterOrvantaSpeechServers()
{
    for (const auto& place : Places) {
        std::wstring registered;
        if (ServerIn(place.root, place.serverKeyPath, registered) && IsOrvantaSpeechServer(registered))
            DeleteSpeechServer(registered);
    }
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

void UnregisterSpeechServer(const std::string& dll)
{
    DeleteSpeechServer(Widened(dll));
}
