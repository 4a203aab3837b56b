#include "winregistry.h"

#include <windows.h>

#include "winerror.h"

static HKEY Handle(RegKey key) { return reinterpret_cast<HKEY>(key); }

// Keeps the reason of a failure for ErrorText.
bool WinRegistry::Check(long result)
{
    if (result != ERROR_SUCCESS)
        lastError_ = result;
    return result == ERROR_SUCCESS;
}

RegKey WinRegistry::OpenKey(const std::string& path)
{
    HKEY key;
    if (!Check(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key)))
        return 0;
    return reinterpret_cast<RegKey>(key);
}

RegKey WinRegistry::CreateKey(const std::string& path)
{
    HKEY key;
    if (!Check(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr)))
        return 0;
    return reinterpret_cast<RegKey>(key);
}

void WinRegistry::CloseKey(RegKey key)
{
    RegCloseKey(Handle(key));
}

bool WinRegistry::DeleteKey(const std::string& path)
{
    return Check(RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str()));
}

// Size first, then the value; a value that changes size in between counts as absent.
bool WinRegistry::QueryValue(RegKey key, const std::string& name, RegValue& value)
{
    DWORD type = 0, size = 0;
    if (!Check(RegQueryValueExA(Handle(key), name.c_str(), nullptr, &type, nullptr, &size)))
        return false;
    value.data.assign(size, 0);
    DWORD got = size;
    if (!Check(RegQueryValueExA(Handle(key), name.c_str(), nullptr, &type,
                                size ? value.data.data() : nullptr, &got)))
        return false;
    value.data.resize(got);
    value.type = type;
    return true;
}

bool WinRegistry::SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                           uint32_t size)
{
    return Check(RegSetValueExA(Handle(key), name.c_str(), 0, type,
                                static_cast<const BYTE*>(data), size));
}

bool WinRegistry::DeleteValue(RegKey key, const std::string& name)
{
    return Check(RegDeleteValueA(Handle(key), name.c_str()));
}

uint32_t WinRegistry::ValueCount(RegKey key)
{
    DWORD count = 0;
    if (!Check(RegQueryInfoKeyA(Handle(key), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                &count, nullptr, nullptr, nullptr, nullptr)))
        return 0;
    return count;
}

std::string WinRegistry::ErrorText() const
{
    return lastError_ ? SystemErrorText(DWORD(lastError_)) : "";
}
