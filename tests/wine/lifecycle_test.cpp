// The whole life of the system on one machine: install (the speech service
// with it), define a command, speak it, see another program receive its keys,
// uninstall, and find nothing left but the uninstaller itself and the empty
// maker key.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/layout.h"
#include "speechfiles.h"
#include "installation.h"
#include "installerrun.h"
#include "journey.h"
#include "speech.h"
#include "winetest.h"

namespace {

std::string Uninstaller() { return WindowsFolder() + "\\" + UninstallerFile; }

void Clean()
{
    ClearSystemRegistry();
    ForgetSpeechServer();
    DeleteTree(MakerKeyPath);
    RemoveTree(StartMenuFolder());
    DeleteFileA(Uninstaller().c_str());
    RemoveTree("C:\\orvtest");
}

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    static void Install(const std::string& folder)
    {
        Installer setup;
        ASSERT_TRUE(setup.Open());
        ASSERT_TRUE(setup.InstallInto(folder.substr(0, folder.size() - 1)));
        EXPECT_EQ(setup.Progress(), 8) << "full when the welcome window shows";
        ASSERT_EQ(setup.CloseDoingNothing(), 0);
    }

    // The service's files, as this build made them.
    static void ExpectSpeechInstalled(const std::string& folder)
    {
        for (const char* file : SpeechFiles) {
            SCOPED_TRACE(file);
            std::string bytes = ReadBytes(folder + SpeechFolder + file);
            EXPECT_FALSE(bytes.empty());
            EXPECT_TRUE(bytes == ReadBytes(BinDir() + file)) << "differs from the build's";
        }
    }
};

TEST_F(Lifecycle, InstallUseAndUninstall)
{
    const std::string folder = FreshFolder("life") + "Orvanta Voice\\";

    Install(folder);
    ExpectSpeechInstalled(folder);
    EXPECT_STRCASEEQ(SpeechServer(HKEY_CURRENT_USER).c_str(), (folder + SpeechServerFile).c_str());

    ASSERT_TRUE(DefineCommandAndSave(folder, "write greeting", "Types a greeting",
                                     "text Hello from Orvanta"));
    {
        Process engine = Start("\"" + folder + EngineFile + "\"");
        HWND indicator = WaitForWindow("Orvanta", 15000, "#32770");
        ASSERT_TRUE(indicator);
        Notepad notepad;
        ASSERT_TRUE(notepad.Open());
        std::string heard;
        EXPECT_EQ(SayRecording("write-greeting.wav", &heard), 0);
        EXPECT_EQ(heard, "heard: write greeting\r\n");
        EXPECT_EQ(notepad.WaitForText("Hello from Orvanta", 10000), "Hello from Orvanta");
        SendMessageTimeoutA(indicator, RegisterWindowMessageA("OrvantaCloseRequest"), 256, 256,
                            SMTO_NORMAL, 5000, nullptr);
        EXPECT_EQ(engine.Wait(10000), 1);
    }

    EXPECT_EQ(UninstallThroughEntry(), 0);

    EXPECT_FALSE(FolderExists(folder));
    EXPECT_EQ(SpeechServer(HKEY_CURRENT_USER), "");
    EXPECT_EQ(SpeechServer(HKEY_CLASSES_ROOT), "");
    EXPECT_FALSE(FolderExists(StartMenuFolder()));
    EXPECT_FALSE(KeyExists(ProductKeyPath));
    EXPECT_FALSE(KeyExists(UninstallKeyPath));
    EXPECT_FALSE(ReadValue(RunKeyPath, RunValue).found);
    EXPECT_TRUE(FileExists(Uninstaller()));
    EXPECT_TRUE(KeyExists(MakerKeyPath));
    HKEY maker;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, MakerKeyPath, 0, KEY_READ, &maker), ERROR_SUCCESS);
    DWORD subkeys = 1, values = 1;
    RegQueryInfoKeyA(maker, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                     nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(maker);
    EXPECT_EQ(subkeys, 0u);
    EXPECT_EQ(values, 0u);
}

// A voice-command service the user registered before stays the one COM
// finds, through installing and uninstalling; Orvanta's files come and go.
TEST_F(Lifecycle, AnotherRegisteredServiceIsLeftAlone)
{
    const std::string foreign = "C:\\orvtest\\other\\VoiceCommands.dll";
    SetSpeechServer(HKEY_CURRENT_USER, foreign);
    SetSpeechServer(HKEY_CLASSES_ROOT, foreign);
    const std::string folder = FreshFolder("beside") + "Orvanta\\";

    Install(folder);
    ExpectSpeechInstalled(folder);
    EXPECT_EQ(SpeechServer(HKEY_CURRENT_USER), foreign);
    EXPECT_EQ(SpeechServer(HKEY_CLASSES_ROOT), foreign);

    EXPECT_EQ(UninstallThroughEntry(), 0);
    EXPECT_FALSE(FolderExists(folder));
    EXPECT_EQ(SpeechServer(HKEY_CURRENT_USER), foreign);
    EXPECT_EQ(SpeechServer(HKEY_CLASSES_ROOT), foreign);
}

}  // namespace
