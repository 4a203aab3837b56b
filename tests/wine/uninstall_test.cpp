// Orv UnInstall against a complete installation made by hand: files, links,
// settings, commands, the uninstall entry, the log-on entry and the speech
// service's registration.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/enginewindow.h"
#include "common/layout.h"
#include "speechfiles.h"
#include "installation.h"
#include "winetest.h"

static const char* const Caption = "Orv UnInstallation Program";
static const char* const InstalledFiles[] = { EngineFile, ConfigFile, GuideFile };
static const char* const Links[] = {
    "Orvanta.lnk", "Orv Configuration.lnk", "User's Guide.lnk", "UnInstall Orv.lnk",
};

class Uninstall : public ::testing::Test {
protected:
    std::string folder;  // the install folder, with its final backslash
    std::string menu;    // the Start-menu folder

    void SetUp() override { MakeInstallation(); }

    void MakeInstallation()
    {
        ClearSystemRegistry();
        folder = FreshFolder("uninstall");
        menu = StartMenuFolder();
        RemoveTree(menu);
        CreateDirectoryA(menu.c_str(), nullptr);
        for (const char* file : InstalledFiles)
            WriteBytes(folder + file, std::string("payload ") + file);
        // The speech service's folders and files, and its registration in
        // both places. Its DLL here cannot even be loaded: the uninstaller
        // must not need it to.
        for (const char* sub : { "Speech", "Speech\\model", "Speech\\model\\en-us" })
            CreateDirectoryA((folder + sub).c_str(), nullptr);
        for (const char* file : SpeechFiles)
            WriteBytes(folder + SpeechFolder + file, std::string("payload ") + file);
        SetSpeechServer(HKEY_CURRENT_USER, folder + SpeechServerFile);
        SetSpeechServer(HKEY_CLASSES_ROOT, folder + SpeechServerFile);
        MakeLink(WindowsFolder() + "\\" + UninstallerFile, menu + "\\UnInstall Orv.lnk");
        MakeLink(folder + ConfigFile, menu + "\\Orv Configuration.lnk");
        MakeLink(folder + EngineFile, menu + "\\Orvanta.lnk");
        MakeLink(folder + GuideFile, menu + "\\User's Guide.lnk");

        SetText(OptionsKeyPath, InstallPathValue, folder);
        SetDword(OptionsKeyPath, AutoLoadValue, 1);
        SetDword(CommandsKeyPath, CountValue, 0);
        SetText(UninstallKeyPath, "DisplayName", "Orvanta");
        SetText(UninstallKeyPath, "UninstallString",
                "\"" + WindowsFolder() + "\\" + UninstallerFile + "\"");
        SetText(RunKeyPath, RunValue, folder + EngineFile);
        // Neighbours that belong to others.
        SetText(RunKeyPath, "OrvTestNeighbour", "C:\\neighbour.exe");
        SetText("Software\\Quillmoor\\OrvTestNeighbour", "Kept", "yes");
    }

    void TearDown() override
    {
        ForgetSpeechServer();
        RemoveTree(menu);
        RemoveTree("C:\\orvtest");
        ClearSystemRegistry();
        DeleteTree("Software\\Quillmoor\\OrvTestNeighbour");
        HKEY run;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, RunKeyPath, 0, KEY_ALL_ACCESS, &run) == ERROR_SUCCESS) {
            RegDeleteValueA(run, "OrvTestNeighbour");
            RegCloseKey(run);
        }
    }

    // Starts the uninstaller, checks its question and gives the answer.
    Process StartUninstaller(int answer, const std::string& directory = "")
    {
        Process p = Start("\"" + BinDir() + UninstallerFile + "\"", directory);
        HWND box = WaitForDialog(Caption, 10000);
        EXPECT_TRUE(box) << "no confirmation";
        if (!box)
            return p;
        EXPECT_EQ(MessageBoxText(box),
                  "Do you really want to completely remove Orvanta from your system?\n"
                  "All commands will be lost.");
        EXPECT_TRUE(GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO));
        PressButton(box, answer);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
        return p;
    }
    // The same to its end; its exit code.
    int RunUninstaller(int answer, const std::string& directory = "")
    {
        return StartUninstaller(answer, directory).Wait(15000);
    }

    // With an engine that will not close: the uninstaller says so and ends
    // with a failure, having removed nothing.
    void ExpectRefusedForARunningEngine()
    {
        Process p = StartUninstaller(IDYES);
        HWND box = WaitForDialog(Caption, 30000);
        ASSERT_TRUE(box) << "no word of the running engine";
        EXPECT_EQ(MessageBoxText(box),
                  "Orvanta is running and did not close when asked to, so nothing was removed.\n"
                  "Close Orvanta (right-click its indicator and choose Exit) and uninstall again.");
        PressButton(box, IDOK);
        EXPECT_EQ(p.Wait(10000), 1);
        ExpectNothingRemoved();
    }

    void ExpectNothingRemoved()
    {
        for (const char* file : InstalledFiles)
            EXPECT_TRUE(FileExists(folder + file)) << file;
        for (const char* link : Links)
            EXPECT_TRUE(FileExists(menu + "\\" + link)) << link;
        EXPECT_TRUE(ReadValue(OptionsKeyPath, InstallPathValue).found);
        EXPECT_TRUE(KeyExists(UninstallKeyPath));
        EXPECT_TRUE(ReadValue(RunKeyPath, RunValue).found);
        EXPECT_EQ(SpeechServer(HKEY_CURRENT_USER), folder + SpeechServerFile);
        EXPECT_EQ(SpeechServer(HKEY_CLASSES_ROOT), folder + SpeechServerFile);
        for (const char* file : SpeechFiles)
            EXPECT_TRUE(FileExists(folder + SpeechFolder + file)) << file;
    }

    void ExpectEverythingRemoved()
    {
        for (const char* link : Links)
            EXPECT_FALSE(FileExists(menu + "\\" + link)) << link;
        EXPECT_FALSE(FolderExists(menu));
        for (const char* file : InstalledFiles)
            EXPECT_FALSE(FileExists(folder + file)) << file;
        EXPECT_FALSE(FolderExists(folder + SpeechFolder));
        EXPECT_FALSE(FolderExists(folder));
        ExpectRegistryGone();
        EXPECT_EQ(SpeechServer(HKEY_CURRENT_USER), "");
        EXPECT_EQ(SpeechServer(HKEY_CLASSES_ROOT), "");
    }

    void ExpectRegistryGone()
    {
        EXPECT_FALSE(KeyExists(OptionsKeyPath));
        EXPECT_FALSE(KeyExists(CommandsKeyPath));
        EXPECT_FALSE(KeyExists(ProductKeyPath));
        EXPECT_FALSE(KeyExists(UninstallKeyPath));
        EXPECT_FALSE(ReadValue(RunKeyPath, RunValue).found);
        EXPECT_TRUE(KeyExists(MakerKeyPath));
        EXPECT_TRUE(ReadValue("Software\\Quillmoor\\OrvTestNeighbour", "Kept").found);
        EXPECT_TRUE(ReadValue(RunKeyPath, "OrvTestNeighbour").found);
    }
};

TEST_F(Uninstall, AnswerNoChangesNothing)
{
    EXPECT_EQ(RunUninstaller(IDNO), 0);
    ExpectNothingRemoved();
    EXPECT_TRUE(ReadValue(CommandsKeyPath, CountValue).found);
}

TEST_F(Uninstall, AnswerYesRemovesEverythingTheSystemMade)
{
    // What a save cut short may leave beside the store goes as well.
    SetDword(NewCommandsKeyPath, ActiveValue, 0);
    EXPECT_EQ(RunUninstaller(IDYES), 0);
    ExpectEverythingRemoved();
    EXPECT_TRUE(FileExists(BinDir() + UninstallerFile));
}

TEST_F(Uninstall, FilesOfTheUserKeepTheirFolders)
{
    WriteBytes(folder + "my notes.txt", "mine");
    WriteBytes(menu + "\\My link.lnk", "mine");

    EXPECT_EQ(RunUninstaller(IDYES), 0);
    for (const char* file : InstalledFiles)
        EXPECT_FALSE(FileExists(folder + file)) << file;
    EXPECT_EQ(ReadBytes(folder + "my notes.txt"), "mine");
    for (const char* link : Links)
        EXPECT_FALSE(FileExists(menu + "\\" + link)) << link;
    EXPECT_EQ(ReadBytes(menu + "\\My link.lnk"), "mine");
    ExpectRegistryGone();
}

// The running engine is asked to close first: it lets go of its file and
// writes its settings as it ends, and only then is everything removed.
TEST_F(Uninstall, RunningEngineIsClosedFirst)
{
    ASSERT_TRUE(CopyFileA((BinDir() + EngineFile).c_str(), (folder + EngineFile).c_str(), FALSE));
    Process engine = Start("\"" + folder + EngineFile + "\"", folder);
    ASSERT_TRUE(WaitForWindow("Orvanta", 15000, "#32770"));

    EXPECT_EQ(RunUninstaller(IDYES), 0);
    EXPECT_EQ(engine.Wait(0), 1) << "the engine was not closed before the uninstaller ended";
    ExpectEverythingRemoved();
}

// The real engine at its start-up error has no indicator to ask yet.
TEST_F(Uninstall, EngineWithoutItsIndicatorStopsTheUninstallation)
{
    ASSERT_TRUE(CopyFileA((BinDir() + EngineFile).c_str(), (folder + EngineFile).c_str(), FALSE));
    DeleteTree(CommandsKeyPath);
    Process engine = Start("\"" + folder + EngineFile + "\"", folder);
    HWND error = WaitForDialog("Error initializing Orv", 15000);
    ASSERT_TRUE(error);

    ExpectRefusedForARunningEngine();

    PressButton(error, IDOK);
    ASSERT_EQ(engine.Wait(10000), 0);
    EXPECT_EQ(RunUninstaller(IDYES), 0);
    ExpectEverythingRemoved();
}

// An indicator that does not answer the close request: the wait for its
// process is bounded, and then the uninstallation stops.
TEST_F(Uninstall, EngineThatDoesNotEndStopsTheUninstallation)
{
    HWND indicator = CreateWindowExA(0, "Static", EngineTitle, WS_POPUP, 0, 0, 10, 10, nullptr,
                                     nullptr, nullptr, nullptr);
    ASSERT_TRUE(indicator);
    SetPropA(indicator, EngineWindowProperty, reinterpret_cast<HANDLE>(1));

    ExpectRefusedForARunningEngine();

    RemovePropA(indicator, EngineWindowProperty);
    DestroyWindow(indicator);
    EXPECT_EQ(RunUninstaller(IDYES), 0);
    ExpectEverythingRemoved();
}

// However InstallPath spells the folder (as earlier installers recorded it
// typed) and however a registration spells the DLL, the registration that
// names this installation's service goes; one that names another file stays.
TEST_F(Uninstall, RegistrationOfTheServiceGoesHoweverItsPathIsSpelled)
{
    const std::string canonical = folder;
    ASSERT_EQ(canonical, "C:\\orvtest\\uninstall\\");
    const std::string elsewhere = "C:\\orvtest\\elsewhere\\" + std::string(SpeechServerFile);
    const struct {
        std::string installPath, registered;
        bool removed;
    } cases[] = {
        { "C:/orvtest/uninstall/\\", canonical + SpeechServerFile, true },
        { "C:\\orvtest\\gone\\..\\uninstall\\", canonical + SpeechServerFile, true },
        { "C:\\orvtest\\\\uninstall\\", canonical + SpeechServerFile, true },
        { canonical, "C:/orvtest/uninstall/Speech/OrvSpeech.dll", true },
        { canonical, "c:\\ORVTEST\\.\\Uninstall\\speech\\orvspeech.DLL", true },
        { canonical, "C:\\orvtest\\uninstall\\model\\..\\Speech\\OrvSpeech.dll", true },
        // A copy by the same name elsewhere is not this installation's.
        { canonical, elsewhere, false },
        { canonical, canonical + "Speech\\..\\OrvSpeech.dll", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installPath + " registered as " + c.registered);
        MakeInstallation();
        SetText(OptionsKeyPath, InstallPathValue, c.installPath);
        SetSpeechServer(HKEY_CURRENT_USER, c.registered);
        SetSpeechServer(HKEY_CLASSES_ROOT, c.registered);

        EXPECT_EQ(RunUninstaller(IDYES), 0);
        EXPECT_FALSE(FolderExists(folder));
        EXPECT_EQ(SpeechServer(HKEY_CURRENT_USER), c.removed ? "" : c.registered);
        EXPECT_EQ(SpeechServer(HKEY_CLASSES_ROOT), c.removed ? "" : c.registered);
        ForgetSpeechServer();
    }
}

// Without a usable InstallPath no file may be deleted: not the installed files
// and not files of the same names in the uninstaller's working folder.
struct BadInstallPath {
    const char* what;
    void (*store)();
};

static const BadInstallPath BadInstallPaths[] = {
    { "missing (second run)", [] { DeleteTree(OptionsKeyPath); } },
    { "empty text", [] { SetText(OptionsKeyPath, InstallPathValue, ""); } },
    { "a number", [] { SetDword(OptionsKeyPath, InstallPathValue, 0x5C3A43); } },
    // Not full paths: each would name the decoys through the working folder.
    { "relative", [] { SetText(OptionsKeyPath, InstallPathValue, ".\\"); } },
    { "rooted without a drive", [] { SetText(OptionsKeyPath, InstallPathValue, "\\orvtest\\work\\"); } },
    { "on a drive without a root", [] { SetText(OptionsKeyPath, InstallPathValue, "C:"); } },
};

TEST_F(Uninstall, WithoutInstallPathNoFileIsDeleted)
{
    std::string work = FreshFolder("work");
    for (const char* file : InstalledFiles)
        WriteBytes(work + file, "decoy");
    for (const BadInstallPath& c : BadInstallPaths) {
        SCOPED_TRACE(c.what);
        c.store();
        EXPECT_EQ(RunUninstaller(IDYES, work), 0);
        for (const char* file : InstalledFiles) {
            EXPECT_TRUE(FileExists(folder + file)) << file;
            EXPECT_TRUE(FileExists(work + file)) << file;
        }
        EXPECT_TRUE(FolderExists(work));
        ExpectRegistryGone();
    }
}

TEST(UninstallerProgram, CarriesItsVersionAndIcon)
{
    const std::string program = BinDir() + UninstallerFile;
    ExpectVersionAndIcon(program, {
        { "FILEVERSION", "3.7.14.7" },
        { "FileDescription", "Orvanta UnInstallation Program" },
        { "FileVersion", "3.7.14.7" },
        { "ProductVersion", "3.7.14" },
        { "ProductName", "Orvanta" },
        { "InternalName", "Orv UnInstall" },
        { "OriginalFilename", "Orv UnInstall" },
    });
}
