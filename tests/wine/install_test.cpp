// Orv Install driven through its real windows: the folder typed into Path,
// Go! clicked, the welcome window answered; then the files, the registry and
// the Start-menu links it left.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include "common/layout.h"
#include "installation.h"
#include "installerrun.h"
#include "installer/resource.h"
#include "winetest.h"

static const wchar_t* const WelcomeText =
    L"Orvanta успешно установлен!\r\n"
    L"\r\n"
    L"Если Вы первый раз установили Orvanta, то вы должны \r\n"
    L"скачать  необходимые компоненты распознавания речи с \r\n"
    L"http://www.quillmoor.example/orvanta/.\r\n"
    L"\r\n"
    L"Для дальнейших инструкций по настройке читайте User's Guide.";

static std::string Uninstaller() { return WindowsFolder() + "\\" + UninstallerFile; }

// Files compared whole, without printing their bytes.
static ::testing::AssertionResult SameFile(const std::string& path, const std::string& original)
{
    std::string got = ReadBytes(path), want = ReadBytes(original);
    if (want.empty())
        return ::testing::AssertionFailure() << original << " is missing or empty";
    if (got != want)
        return ::testing::AssertionFailure()
               << path << " has " << got.size() << " bytes unlike " << original << " ("
               << want.size() << ")";
    return ::testing::AssertionSuccess();
}

class Install : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean()
    {
        ClearSystemRegistry();
        ForgetSpeechServer();
        RemoveTree(StartMenuFolder());
        DeleteFileA(Uninstaller().c_str());
        RemoveTree("C:\\orvtest");
    }

    // Everything that does not depend on the install folder being there.
    static void ExpectRecorded(const std::string& folder)
    {
        RawValue path = ReadValue(OptionsKeyPath, InstallPathValue);
        EXPECT_EQ(path.type, DWORD(REG_SZ));
        EXPECT_EQ(path.bytes, folder + '\0');
        EXPECT_EQ(ValueCount(OptionsKeyPath), 1u) << "the installer writes InstallPath alone";

        EXPECT_TRUE(SameFile(Uninstaller(), BinDir() + UninstallerFile));
        EXPECT_EQ(ReadValue(UninstallKeyPath, "DisplayName").bytes, std::string("Orvanta") + '\0');
        EXPECT_EQ(ReadValue(UninstallKeyPath, "UninstallString").bytes,
                  "\"" + Uninstaller() + "\"" + '\0');

        const struct {
            const char* link;
            std::string target;
        } links[] = {
            { "UnInstall Orv.lnk", Uninstaller() },
            { "Orv Configuration.lnk", folder + ConfigFile },
            { "Orvanta.lnk", folder + EngineFile },
            { "User's Guide.lnk", folder + GuideFile },
        };
        for (const auto& l : links) {
            SCOPED_TRACE(l.link);
            LinkInfo info = ReadLink(StartMenuFolder() + "\\" + l.link);
            ASSERT_TRUE(info.read);
            EXPECT_STRCASEEQ(info.target.c_str(), l.target.c_str());
            EXPECT_STRCASEEQ(info.icon.c_str(), l.target.c_str());
            EXPECT_EQ(info.iconIndex, 0);
        }
    }
};

TEST_F(Install, GoIsOfferedWhilePathHoldsText)
{
    Installer setup;
    ASSERT_TRUE(setup.Open());
    EXPECT_EQ(setup.PathText(), "");
    EXPECT_FALSE(setup.Enabled(IDC_GO));
    EXPECT_TRUE(WaitUntil([&] { return setup.Focus() == setup.Item(IDC_PATH); }, 3000))
        << "the folder can be typed at once";
    EXPECT_EQ(SendMessageA(setup.Item(IDC_PROGRESS), PBM_GETRANGE, FALSE, 0), 8);
    const struct {
        const char* text;
        bool offered;
    } cases[] = { { "C:\\Apps", true }, { "", false }, { " ", true }, { "", false } };
    for (const auto& c : cases)
        EXPECT_EQ((setup.Type(c.text), setup.Enabled(IDC_GO)), c.offered) << "'" << c.text << "'";

    // Closed before Go!, it ends without installing anything.
    PostMessageA(setup.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(setup.process.Wait(10000), 0);
    EXPECT_FALSE(KeyExists(OptionsKeyPath));
    EXPECT_FALSE(KeyExists(UninstallKeyPath));
    EXPECT_FALSE(FileExists(Uninstaller()));
}

TEST_F(Install, InstallsIntoATypedFolder)
{
    std::string typed = FreshFolder("typed") + "Orvanta";  // parent there, folder not
    std::string folder = typed + "\\";
    Installer setup;
    ASSERT_TRUE(setup.Open());
    ASSERT_TRUE(setup.InstallInto(typed));

    EXPECT_EQ(setup.PathText(), folder);
    EXPECT_EQ(setup.Progress(), 8);
    EXPECT_FALSE(setup.Enabled(IDC_PATH));
    EXPECT_FALSE(setup.Enabled(IDC_BROWSE));
    EXPECT_FALSE(setup.Enabled(IDC_GO));
    EXPECT_FALSE(IsWindowEnabled(setup.main)) << "the welcome window is modal";
    EXPECT_EQ(setup.MemoText(), WelcomeText);
    EXPECT_EQ(SendMessageA(setup.WelcomeItem(IDC_VIEWUG), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_TRUE(WaitUntil([&] { return setup.Focus() == setup.WelcomeItem(IDC_VIEWUG); }, 3000));

    for (const char* file : { EngineFile, ConfigFile, GuideFile })
        EXPECT_TRUE(SameFile(folder + file, BinDir() + file));
    ExpectRecorded(folder);

    EXPECT_EQ(setup.CloseDoingNothing(), 0);
}

// After a refusal or a failure: the box said what, nothing points at files
// that are not there, and the user may correct the folder and go again.
static void ExpectStoppedWithNothingRecorded(Installer& setup, HWND box, const std::string& says)
{
    ASSERT_TRUE(box);
    std::string text = MessageBoxText(box);
    EXPECT_NE(text.find(says), std::string::npos) << text;
    PressButton(box, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
    EXPECT_FALSE(KeyExists(OptionsKeyPath));
    EXPECT_FALSE(KeyExists(UninstallKeyPath));
    EXPECT_FALSE(FolderExists(StartMenuFolder()));
    EXPECT_FALSE(FileExists(Uninstaller()));
    EXPECT_EQ(setup.Progress(), 0);
    EXPECT_TRUE(setup.Enabled(IDC_PATH));
    EXPECT_TRUE(setup.Enabled(IDC_BROWSE));
    EXPECT_TRUE(setup.Enabled(IDC_GO));
    EXPECT_FALSE(IsWindowVisible(FindWindowA(nullptr, "Welcome!")));
}

// A folder that cannot be made stops the installation at once.
TEST_F(Install, AFolderThatCannotBeMadeStopsAndRecordsNothing)
{
    const std::string folders[] = {
        FreshFolder("parent") + "missing\\Orvanta\\",   // only one level is ever made
        "C:\\orvtest\\" + std::string(300, 'x'),
    };
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        Installer setup;
        ASSERT_TRUE(setup.Open());
        ExpectStoppedWithNothingRecorded(setup, setup.FailInto(folder), "Can't create the folder");
        EXPECT_FALSE(FolderExists(folder));

        // Corrected, it installs.
        std::string good = FreshFolder("corrected");
        ASSERT_TRUE(setup.InstallInto(good));
        ExpectRecorded(good);
        EXPECT_EQ(setup.CloseDoingNothing(), 0);
        Clean();
    }
}

// Only a full path is taken: anything else would be resolved against the
// installer's working folder now and other programs' working folders later.
TEST_F(Install, AFolderThatIsNotAFullPathIsRefused)
{
    std::string work = FreshFolder("work");
    const char* const typed[] = {
        "Orvanta", "..\\Orvanta", "\\orvtest\\Orvanta", "C:Orvanta", "C:\\orvtest\\a|b<c>",
    };
    Installer setup;
    ASSERT_TRUE(setup.Open(work));
    for (const char* folder : typed) {
        SCOPED_TRACE(folder);
        ExpectStoppedWithNothingRecorded(setup, setup.FailInto(folder), "full");
        EXPECT_EQ(setup.PathText(), std::string(folder) + "\\");
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((work + "*").c_str(), &found);
    int entries = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do
            entries += std::string(found.cFileName) != "." && std::string(found.cFileName) != "..";
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(entries, 0) << "nothing is written in the working folder";
    EXPECT_FALSE(FolderExists("C:\\orvtest\\Orvanta"));
    PostMessageA(setup.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(setup.process.Wait(10000), 0);
}

// Over an installation whose engine is in use: its file cannot be replaced,
// so the installation stops there and the earlier one stays whole and
// recorded. Once the file is free again, the installation goes through.
TEST_F(Install, OverAnEngineInUseStopsAndKeepsTheEarlierInstallation)
{
    std::string folder = FreshFolder("again");
    for (const char* file : { EngineFile, ConfigFile, GuideFile })
        WriteBytes(folder + file, "old");
    SetText(OptionsKeyPath, InstallPathValue, folder);
    HANDLE running = CreateFileA((folder + EngineFile).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);

    Installer setup;
    ASSERT_TRUE(setup.Open());
    HWND box = setup.FailInto(folder);
    ASSERT_TRUE(box);
    std::string text = MessageBoxText(box);
    EXPECT_NE(text.find("Can't replace " + folder + EngineFile), std::string::npos) << text;
    PressButton(box, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
    for (const char* file : { EngineFile, ConfigFile, GuideFile })
        EXPECT_EQ(ReadBytes(folder + file), "old") << file;
    EXPECT_EQ(ReadValue(OptionsKeyPath, InstallPathValue).bytes, folder + '\0');
    EXPECT_FALSE(KeyExists(UninstallKeyPath));
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*.tmp").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a temporary file was left: " << found.cFileName;
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);

    CloseHandle(running);
    ASSERT_TRUE(setup.InstallInto(folder));
    for (const char* file : { EngineFile, ConfigFile, GuideFile })
        EXPECT_TRUE(SameFile(folder + file, BinDir() + file));
    ExpectRecorded(folder);
    EXPECT_EQ(setup.CloseDoingNothing(), 0);
}

// A speech service in use (a running engine holds it) is reported like any
// other file; the one installed before stays whole and registered.
TEST_F(Install, OverASpeechServiceInUseStopsAndSaysSo)
{
    std::string folder = FreshFolder("speech") + "Orvanta\\";
    std::string server = folder + SpeechServerFile;
    Installer first;
    ASSERT_TRUE(first.Open());
    ASSERT_TRUE(first.InstallInto(folder));
    EXPECT_EQ(first.CloseDoingNothing(), 0);
    EXPECT_STRCASEEQ(SpeechServer(HKEY_CURRENT_USER).c_str(), server.c_str());
    HANDLE running = CreateFileA(server.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);

    Installer again;
    ASSERT_TRUE(again.Open());
    HWND box = again.FailInto(folder);
    ASSERT_TRUE(box);
    std::string text = MessageBoxText(box);
    EXPECT_NE(text.find("Can't replace " + server), std::string::npos) << text;
    PressButton(box, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
    EXPECT_TRUE(SameFile(server, BinDir() + SpeechServerName));
    EXPECT_STRCASEEQ(SpeechServer(HKEY_CURRENT_USER).c_str(), server.c_str());

    CloseHandle(running);
    ASSERT_TRUE(again.InstallInto(folder));
    EXPECT_EQ(again.CloseDoingNothing(), 0);
}

// The uninstaller that the installation registered, started the way the system
// starts it, takes away everything the installation made.
TEST_F(Install, RegisteredUninstallerRemovesTheInstallation)
{
    std::string folder = FreshFolder("roundtrip") + "Orvanta\\";
    Installer setup;
    ASSERT_TRUE(setup.Open());
    ASSERT_TRUE(setup.InstallInto(folder));
    EXPECT_EQ(setup.CloseDoingNothing(), 0);

    EXPECT_EQ(UninstallThroughEntry(), 0);

    EXPECT_FALSE(FolderExists(folder));
    EXPECT_FALSE(FolderExists(StartMenuFolder()));
    EXPECT_FALSE(KeyExists(ProductKeyPath));
    EXPECT_FALSE(KeyExists(UninstallKeyPath));
    EXPECT_TRUE(FileExists(Uninstaller())) << "it cannot remove itself";
}

// However the folder is typed, it is one full path from then on: in the box,
// in InstallPath (with one final backslash), in the shortcuts and in the
// speech service's registration; and the uninstaller finds all of it.
TEST_F(Install, AFolderTypedAnyWayIsRecordedAsOnePath)
{
    const std::string folder = FreshFolder("spelled") + "Orvanta\\";
    const char* const typed[] = {
        "C:/orvtest/spelled/Orvanta/",
        "C:\\orvtest\\spelled\\sub\\..\\Orvanta\\",
        "C:\\orvtest\\\\spelled\\Orvanta",
        "C:\\orvtest\\spelled\\.\\Orvanta\\\\",
    };
    for (const char* t : typed) {
        SCOPED_TRACE(t);
        Installer setup;
        ASSERT_TRUE(setup.Open());
        ASSERT_TRUE(setup.InstallInto(t));
        EXPECT_EQ(setup.PathText(), folder);
        ExpectRecorded(folder);
        EXPECT_STRCASEEQ(SpeechServer(HKEY_CURRENT_USER).c_str(), (folder + SpeechServerFile).c_str());
        EXPECT_STRCASEEQ(SpeechServer(HKEY_CLASSES_ROOT).c_str(), (folder + SpeechServerFile).c_str());
        EXPECT_EQ(setup.CloseDoingNothing(), 0);

        EXPECT_EQ(UninstallThroughEntry(), 0);
        EXPECT_FALSE(FolderExists(folder));
        EXPECT_EQ(SpeechServer(HKEY_CURRENT_USER), "");
        EXPECT_EQ(SpeechServer(HKEY_CLASSES_ROOT), "");
        EXPECT_FALSE(KeyExists(ProductKeyPath));
    }
}

// The service of an earlier installation in another folder, registered in
// both places, gives way to this installation's.
TEST_F(Install, AnEarlierInstallationsServiceGivesWay)
{
    const std::string earlier = FreshFolder("earlier") + SpeechServerFile;
    SetSpeechServer(HKEY_CURRENT_USER, earlier);
    SetSpeechServer(HKEY_CLASSES_ROOT, earlier);
    const std::string folder = FreshFolder("later");
    Installer setup;
    ASSERT_TRUE(setup.Open());
    ASSERT_TRUE(setup.InstallInto(folder));
    EXPECT_EQ(setup.CloseDoingNothing(), 0);
    EXPECT_STRCASEEQ(SpeechServer(HKEY_CURRENT_USER).c_str(), (folder + SpeechServerFile).c_str());
    EXPECT_STRCASEEQ(SpeechServer(HKEY_CLASSES_ROOT).c_str(), (folder + SpeechServerFile).c_str());
}

// A document handler of our own records what the shell was asked to open.
// It is registered where the shell looks for handlers, HKEY_CLASSES_ROOT.
class InstallWithDocumentHandler : public Install {
protected:
    std::string record = "C:\\orvtest-opened.txt";

    static bool SetClassText(const char* path, const std::string& text)
    {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            return false;
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD(text.size() + 1));
        RegCloseKey(key);
        return true;
    }

    void SetUp() override
    {
        Install::SetUp();
        HKEY existing;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, ".doc", 0, KEY_READ, &existing) == ERROR_SUCCESS) {
            RegCloseKey(existing);
            GTEST_SKIP() << "documents already have a handler here";
        }
        ASSERT_TRUE(SetClassText(".doc", "OrvTest.Document"));
        ASSERT_TRUE(SetClassText("OrvTest.Document\\shell\\open\\command",
                                 "C:\\windows\\system32\\cmd.exe /c echo %1> " + record));
        DeleteFileA(record.c_str());
    }
    void TearDown() override
    {
        for (const char* key : { "OrvTest.Document\\shell\\open\\command",
                                 "OrvTest.Document\\shell\\open", "OrvTest.Document\\shell",
                                 "OrvTest.Document", ".doc" })
            RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
        DeleteFileA(record.c_str());
        Install::TearDown();
    }
};

TEST_F(InstallWithDocumentHandler, ViewUserGuideOpensTheInstalledGuide)
{
    std::string typed = FreshFolder("guide") + "Orvanta";
    Installer setup;
    ASSERT_TRUE(setup.Open());
    ASSERT_TRUE(setup.InstallInto(typed));
    PostMessageA(setup.WelcomeItem(IDC_CLOSEBTN), BM_CLICK, 0, 0);
    EXPECT_EQ(setup.process.Wait(10000), 0);

    ASSERT_TRUE(WaitUntil([&] { return ReadBytes(record).size() > 0; }, 10000));
    std::string opened = ReadBytes(record);
    EXPECT_NE(opened.find(typed + "\\" + GuideFile), std::string::npos) << opened;
}

TEST_F(InstallWithDocumentHandler, DoNothingOpensNothing)
{
    Installer setup;
    ASSERT_TRUE(setup.Open());
    ASSERT_TRUE(setup.InstallInto(FreshFolder("nothing")));
    EXPECT_EQ(setup.CloseDoingNothing(), 0);
    Sleep(2000);
    EXPECT_FALSE(FileExists(record));
}

// Without the registry's Programs value the shortcuts go to the shell's own
// Programs folder.
struct ProgramsValueRemoved {
    RawValue saved = ReadValue(ShellFoldersKeyPath, ProgramsValue);
    ProgramsValueRemoved() { SetOrDelete(false); }
    ~ProgramsValueRemoved() { SetOrDelete(saved.found); }
    void SetOrDelete(bool set)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, ShellFoldersKeyPath, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return;
        if (set)
            RegSetValueExA(key, ProgramsValue, 0, saved.type,
                           reinterpret_cast<const BYTE*>(saved.bytes.data()), DWORD(saved.bytes.size()));
        else
            RegDeleteValueA(key, ProgramsValue);
        RegCloseKey(key);
    }
};

TEST_F(Install, WithoutProgramsValueUsesTheShellsProgramsFolder)
{
    ProgramsValueRemoved removed;
    ASSERT_FALSE(ReadValue(ShellFoldersKeyPath, ProgramsValue).found);
    std::string folder = FreshFolder("noprograms");
    Installer setup;
    ASSERT_TRUE(setup.Open());
    ASSERT_TRUE(setup.InstallInto(folder));
    EXPECT_EQ(setup.CloseDoingNothing(), 0);

    char programs[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, programs, CSIDL_PROGRAMS, FALSE);
    std::string menu = std::string(programs) + "\\Orvanta\\";
    EXPECT_STRCASEEQ(ReadLink(menu + "Orvanta.lnk").target.c_str(), (folder + EngineFile).c_str());
    EXPECT_TRUE(FileExists(menu + "UnInstall Orv.lnk"));
    RemoveTree(menu);
}

TEST(InstallerProgram, CarriesItsVersionAndIcon)
{
    const std::string program = BinDir() + "Orv Install.exe";
    ExpectVersionAndIcon(program, {
        { "FILEVERSION", "3.7.14.65" },
        { "FileDescription", "Orv Installation Program" },
        { "FileVersion", "3.7.14.65" },
        { "ProductVersion", "3.7.14" },
        { "ProductName", "Orvanta" },
        { "InternalName", "Orv Install" },
        { "OriginalFilename", "Orv Install.exe" },
    });
}

// The folder picker that Browse shows, owned by the main window.
struct PickerSearch {
    HWND owner, found;
};

static BOOL CALLBACK FindPicker(HWND w, LPARAM p)
{
    auto s = reinterpret_cast<PickerSearch*>(p);
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof(cls));
    if (GetWindow(w, GW_OWNER) == s->owner && IsWindowVisible(w) && std::string(cls) == "#32770")
        s->found = w;
    return s->found == nullptr;
}

static HWND WaitForPicker(HWND owner)
{
    PickerSearch search{ owner, nullptr };
    WaitUntil([&] {
        EnumWindows(FindPicker, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    }, 10000);
    return search.found;
}

struct TextSearch {
    const std::string& text;
    bool found;
};

static BOOL CALLBACK FindText(HWND w, LPARAM p)
{
    auto s = reinterpret_cast<TextSearch*>(p);
    char t[256] = "";
    GetWindowTextA(w, t, sizeof(t));
    s->found = s->found || s->text == t;
    return TRUE;
}

static bool HasText(HWND dialog, const std::string& text)
{
    TextSearch search{ text, false };
    EnumChildWindows(dialog, FindText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(Install, BrowseFillsPathOnlyWhenAFolderIsChosen)
{
    Installer setup;
    ASSERT_TRUE(setup.Open());
    setup.Type("C:\\kept");

    PostMessageA(setup.Item(IDC_BROWSE), BM_CLICK, 0, 0);
    HWND picker = WaitForPicker(setup.main);
    ASSERT_TRUE(picker);
    EXPECT_TRUE(HasText(picker, "Select folder where you want to install Orvanta."));
    PressButton(picker, IDCANCEL);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(picker); }, 5000));
    EXPECT_EQ(setup.PathText(), "C:\\kept");
    EXPECT_TRUE(setup.Enabled(IDC_GO));

    // Accepting the picker's first choice puts that folder into Path as it is named.
    setup.Type("");
    PostMessageA(setup.Item(IDC_BROWSE), BM_CLICK, 0, 0);
    picker = WaitForPicker(setup.main);
    ASSERT_TRUE(picker);
    PressButton(picker, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(picker); }, 5000));
    std::string chosen = setup.PathText();
    EXPECT_TRUE(FolderExists(chosen)) << chosen;
    EXPECT_TRUE(chosen.size() == 3 || chosen.back() != '\\') << chosen;
    EXPECT_TRUE(setup.Enabled(IDC_GO));

    PostMessageA(setup.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(setup.process.Wait(10000), 0);
}
