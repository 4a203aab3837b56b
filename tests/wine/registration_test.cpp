// regsvr32 on the speech service beside the registrations of other services:
// the DLL writes and takes away only the entries that name it, however they
// spell its path, per user and in the classes root.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/layout.h"
#include "installation.h"
#include "winetest.h"

namespace {

// A server entry of the voice-command class: the path and its value type;
// no path, no entry.
struct Entry {
    std::string path;
    DWORD type = REG_SZ;
};

const char* ServerKeyPath(HKEY root)
{
    return root == HKEY_CLASSES_ROOT ? RootSpeechServerKeyPath : UserSpeechServerKeyPath;
}

void SetEntry(HKEY root, const Entry& entry)
{
    if (entry.path.empty())
        return;
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(root, ServerKeyPath(root), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, nullptr, 0, entry.type, reinterpret_cast<const BYTE*>(entry.path.c_str()),
                   DWORD(entry.path.size() + 1));
    RegCloseKey(key);
}

Entry ReadEntry(HKEY root)
{
    Entry entry;
    HKEY key;
    if (RegOpenKeyExA(root, ServerKeyPath(root), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return entry;
    char path[1024] = "";
    DWORD size = sizeof(path) - 1;
    if (RegQueryValueExA(key, nullptr, nullptr, &entry.type, reinterpret_cast<BYTE*>(path), &size) ==
        ERROR_SUCCESS)
        entry.path = path;
    RegCloseKey(key);
    return entry;
}

// Paths compared as Windows compares them, case aside.
::testing::AssertionResult SameEntry(const Entry& got, const Entry& want)
{
    if (got.type == want.type && lstrcmpiA(got.path.c_str(), want.path.c_str()) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << got.path << "\" (type " << got.type
                                         << "), not \"" << want.path << "\" (type " << want.type
                                         << ")";
}

class Registration : public ::testing::Test {
protected:
    std::string dll;  // a copy of the service, at C:\orvtest\registration\OrvSpeech.dll

    void SetUp() override
    {
        ForgetSpeechServer();
        dll = FreshFolder("registration") + SpeechServerName;
        ASSERT_TRUE(CopyFileA((BinDir() + SpeechServerName).c_str(), dll.c_str(), FALSE));
    }
    void TearDown() override
    {
        ForgetSpeechServer();
        RemoveTree("C:\\orvtest");
    }
    int Regsvr32(const std::string& option)
    {
        return Start("regsvr32 /s " + option + "\"" + dll + "\"").Wait(30000);
    }
};

TEST_F(Registration, RegsvrTouchesOnlyEntriesThatNameThisDll)
{
    ASSERT_EQ(dll, "C:\\orvtest\\registration\\OrvSpeech.dll");
    const Entry none, ours{ dll };
    const Entry respelled{ "c:/ORVTEST/registration/gone/../orvspeech.DLL" };
    const Entry other{ "C:\\orvtest\\other\\VoiceCommands.dll" };
    const Entry expanding{ "%SystemRoot%\\VoiceCommands.dll", REG_EXPAND_SZ };
    const Entry sameName{ "C:\\orvtest\\other\\OrvSpeech.dll" };
    const struct {
        const char* what;
        const char* option;
        Entry user, root, userAfter, rootAfter;
    } cases[] = {
        { "registered where nothing is", "", none, none, ours, ours },
        { "registered beside another service", "", none, other, ours, other },
        { "registered beside another named with environment strings", "", none, expanding, ours,
          expanding },
        { "registered beside a copy of its own elsewhere", "", none, sameName, ours, sameName },
        { "registered again over itself spelled otherwise", "", respelled, respelled, ours, ours },
        { "unregistered where another service is", "/u ", other, other, other, other },
        { "unregistered beside another service", "/u ", ours, other, none, other },
        { "unregistered where it is spelled otherwise", "/u ", respelled, respelled, none, none },
        { "unregistered where a copy of its own elsewhere is", "/u ", sameName, sameName, sameName,
          sameName },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSpeechServer();
        SetEntry(HKEY_CURRENT_USER, c.user);
        SetEntry(HKEY_CLASSES_ROOT, c.root);

        EXPECT_EQ(Regsvr32(c.option), 0);
        EXPECT_TRUE(SameEntry(ReadEntry(HKEY_CURRENT_USER), c.userAfter));
        EXPECT_TRUE(SameEntry(ReadEntry(HKEY_CLASSES_ROOT), c.rootAfter));
    }
}

}  // namespace
