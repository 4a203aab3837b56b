#include "registry.h"

#include <cstring>

bool ReadDword(Registry& reg, RegKey key, const std::string& name, uint32_t& out)
{
    RegValue v;
    if (!key || !reg.QueryValue(key, name, v) || v.data.size() != 4)
        return false;
    std::memcpy(&out, v.data.data(), 4);
    return true;
}

bool ReadText(Registry& reg, RegKey key, const std::string& name, std::string& out)
{
    RegValue v;
    if (!key || !reg.QueryValue(key, name, v))
        return false;
    std::string text(v.data.begin(), v.data.end());
    out = text.substr(0, text.find('\0'));
    return true;
}

void WriteDword(Registry& reg, RegKey key, const std::string& name, uint32_t value)
{
    reg.SetValue(key, name, RegDword, &value, 4);
}

void WriteText(Registry& reg, RegKey key, const std::string& name, const std::string& text)
{
    reg.SetValue(key, name, RegSz, text.c_str(), uint32_t(text.size() + 1));
}

static std::string FullPath(const std::string& path) { return "HKEY_CURRENT_USER\\" + path; }

[[noreturn]] static void Fail(Registry& reg, const std::string& what)
{
    std::string reason = reg.ErrorText();
    throw RegistryError(reason.empty() ? what + "." : what + ":\n" + reason + ".");
}

RegKey CreateKeyOrThrow(Registry& reg, const std::string& path)
{
    RegKey key = reg.CreateKey(path);
    if (!key)
        Fail(reg, "Can't create the registry key " + FullPath(path));
    return key;
}

void SetValueOrThrow(Registry& reg, RegKey key, const std::string& keyPath,
                     const std::string& name, uint32_t type, const void* data, uint32_t size)
{
    if (!reg.SetValue(key, name, type, data, size))
        Fail(reg, "Can't write the value \"" + name + "\" in " + FullPath(keyPath));
}

void SetTextOrThrow(Registry& reg, RegKey key, const std::string& keyPath,
                    const std::string& name, const std::string& text)
{
    SetValueOrThrow(reg, key, keyPath, name, RegSz, text.c_str(), uint32_t(text.size() + 1));
}

void SetDwordOrThrow(Registry& reg, RegKey key, const std::string& keyPath,
                     const std::string& name, uint32_t value)
{
    SetValueOrThrow(reg, key, keyPath, name, RegDword, &value, 4);
}

void DeleteKeyOrThrow(Registry& reg, const std::string& path)
{
    if (reg.DeleteKey(path))
        return;
    KeyHolder still(reg, reg.OpenKey(path));
    if (still)
        Fail(reg, "Can't delete the registry key " + FullPath(path));
}

void DeleteValueOrThrow(Registry& reg, RegKey key, const std::string& keyPath,
                        const std::string& name)
{
    if (reg.DeleteValue(key, name))
        return;
    RegValue still;
    if (reg.QueryValue(key, name, still))
        Fail(reg, "Can't delete the value \"" + name + "\" in " + FullPath(keyPath));
}
