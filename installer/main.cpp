#include "installer/main.h"

#include <shlobj.h>

#include "common/installpath.h"
#include "common/layout.h"
#include "common/winerror.h"
#include "common/winregistry.h"
#include "installer/resource.h"
#include "installer/welcome.h"

TMainForm MainForm;

static const char* const BrowseTitle = "Select folder where you want to install Orvanta.";

void TMainForm::CreateControls()
{
    Path = AddEdit(Handle, IDC_PATH, {8, 8, 241, 21}, nullptr);
    Browse = AddSpeedButton(Handle, IDC_BROWSE, {256, 8, 65, 25}, "&Browse", nullptr);
    Go = AddSpeedButton(Handle, IDC_GO, {256, 32, 65, 25}, "&Go!", nullptr);
    Progress = AddProgressBar(Handle, IDC_PROGRESS, {8, 40, 241, 15}, nullptr);
    SendMessageA(Progress, PBM_SETRANGE, 0, MAKELPARAM(0, 8));
    SendMessageA(Progress, PBM_SETSTEP, 1, 0);
}

void TMainForm::FormCreate()
{
    EnableWindow(Go, FALSE);
}

void TMainForm::OnCommand(int id, int code, HWND control)
{
    switch (id) {
    case IDC_PATH:
        if (code == EN_CHANGE)
            PathChange();
        break;
    case IDC_BROWSE:
        if (code == BN_CLICKED)
            BrowseClick();
        break;
    case IDC_GO:
        if (code == BN_CLICKED)
            GoClick();
        break;
    }
}

// On activation the keyboard goes to Path, the window's only field, so that
// the user can type the folder at once.
LRESULT TMainForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && IsWindowEnabled(Path) &&
        !IsChild(Handle, GetFocus())) {
        SetFocus(Path);
        return 0;
    }
    return TForm::HandleMessage(message, wParam, lParam);
}

// Go is offered while there is a folder to install into, and never again once
// the installation has begun (the path then changes while the edit is disabled).
void TMainForm::PathChange()
{
    EnableWindow(Go, IsWindowEnabled(Path) && GetWindowTextLengthA(Path) > 0);
}

void TMainForm::BrowseClick()
{
    char folder[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = Handle;
    info.pszDisplayName = folder;
    info.lpszTitle = BrowseTitle;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    if (!item)
        return;
    if (SHGetPathFromIDListA(item, folder))
        SetText(Path, folder);
    CoTaskMemFree(item);
}

static DWORD PayloadSize(const char* name)
{
    HRSRC info = FindResourceExA(nullptr, PayloadType, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    return info ? SizeofResource(nullptr, info) : 0;
}

static std::string WindowsFolder()
{
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, MAX_PATH);
    return folder;
}

// The user's Start-menu programs folder; when the registry does not name it, the
// shell's own. Empty when neither knows it.
static std::string ProgramsFolder()
{
    WinRegistry reg;
    KeyHolder key(reg, reg.OpenKey(ShellFoldersKeyPath));
    RegValue value;
    if (key && reg.QueryValue(key.get(), ProgramsValue, value) && value.type == RegSz) {
        std::string text(value.data.begin(), value.data.end());
        text = text.substr(0, text.find('\0'));
        if (!text.empty())
            return text;
    }
    char folder[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_PROGRAMS, FALSE))
        return "";
    return folder;
}

static const char* const NotAFullPath =
    "Please name the install folder in full, from its drive (as C:\\Program Files\\Orvanta) or "
    "from its network share (as \\\\server\\share\\Orvanta), without any of the characters "
    "< > \" | ? *.\nNothing was installed.";

// The folder as the system names it, ending in one backslash: typed as
// "C:/x/y/", "C:\x\z\..\y" or "C:\x\\y", it is "C:\x\y\" in InstallPath, in
// every shortcut and in the speech service's registration alike. A path that
// is not full stays as typed, to be refused.
static std::string InstallFolder(const std::string& typed)
{
    std::string folder = typed;
    if (IsFullPath(typed)) {
        DWORD size = GetFullPathNameA(typed.c_str(), 0, nullptr, nullptr);
        std::string full(size, '\0');
        DWORD length = size ? GetFullPathNameA(typed.c_str(), size, &full[0], nullptr) : 0;
        if (length && length < size)
            folder = full.substr(0, length);
    }
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';
    return folder;
}

// What a step could not do and the system's reason, for the standard error box.
[[noreturn]] static void Fail(const std::string& what, DWORD error = GetLastError())
{
    throw std::runtime_error(what + ":\n" + SystemErrorText(error) + ".");
}

void MakeFolder(const std::string& folder)
{
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        Fail("Can't create the folder " + folder);
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        Fail("Can't create the folder " + folder, ERROR_ALREADY_EXISTS);
}

static void WriteInstallPath(const std::string& folder)
{
    WinRegistry reg;
    KeyHolder key(reg, CreateKeyOrThrow(reg, OptionsKeyPath));
    SetTextOrThrow(reg, key.get(), OptionsKeyPath, InstallPathValue, folder);
}

// The path is quoted: it holds a space, and the system runs this text as a command line.
static void WriteUninstallEntry(const std::string& uninstaller)
{
    WinRegistry reg;
    KeyHolder key(reg, CreateKeyOrThrow(reg, UninstallKeyPath));
    SetTextOrThrow(reg, key.get(), UninstallKeyPath, "DisplayName", "Orvanta");
    SetTextOrThrow(reg, key.get(), UninstallKeyPath, "UninstallString", "\"" + uninstaller + "\"");
}

// Each step is checked and the first failure ends the installation. What is
// recorded (InstallPath, the uninstall entry, the shortcuts) comes after the
// files it points at, so a failed run never points at files that are not there.
void TMainForm::Install(const std::string& folder)
{
    if (!IsFullPath(folder))
        throw std::runtime_error(NotAFullPath);
    MakeFolder(folder);
    ExtractResource("MAIN", folder + EngineFile, PayloadSize("MAIN"));
    SendMessageA(Progress, PBM_STEPIT, 0, 0);
    ExtractResource("CONF", folder + ConfigFile, PayloadSize("CONF"));
    SendMessageA(Progress, PBM_STEPIT, 0, 0);
    ExtractResource("HELP", folder + GuideFile, PayloadSize("HELP"));
    SendMessageA(Progress, PBM_STEPIT, 0, 0);
    WriteInstallPath(folder);
    SendMessageA(Progress, PBM_STEPIT, 0, 0);

    std::string uninstaller = WindowsFolder() + "\\" + UninstallerFile;
    ExtractResource("REMV", uninstaller, PayloadSize("REMV"));
    WriteUninstallEntry(uninstaller);
    SendMessageA(Progress, PBM_STEPIT, 0, 0);

    // Without a Programs folder there is nowhere sensible for the shortcuts.
    std::string programs = ProgramsFolder();
    if (!programs.empty()) {
        std::string menu = programs + "\\Orvanta\\";
        MakeFolder(programs + "\\Orvanta");
        CreateLink(uninstaller, menu + "UnInstall Orv.lnk", uninstaller, 0);
        CreateLink(folder + ConfigFile, menu + "Orv Configuration.lnk", folder + ConfigFile, 0);
        CreateLink(folder + EngineFile, menu + "Orvanta.lnk", folder + EngineFile, 0);
        CreateLink(folder + GuideFile, menu + "User's Guide.lnk", folder + GuideFile, 0);
    }
    SendMessageA(Progress, PBM_STEPIT, 0, 0);

    InstallSpeechFiles(folder);
    SendMessageA(Progress, PBM_STEPIT, 0, 0);
    RegisterSpeech(folder);
    SendMessageA(Progress, PBM_STEPIT, 0, 0);
}

void TMainForm::GoClick()
{
    if (!IsWindowEnabled(Go))
        return;
    EnableWindow(Browse, FALSE);
    EnableWindow(Path, FALSE);
    EnableWindow(Go, FALSE);

    std::string folder = InstallFolder(Text(Path));
    SetText(Path, folder);
    try {
        Install(folder);
    } catch (const std::exception& error) {
        Application.ShowException(error, Handle);
        // Whatever was written is whole and nothing points at what is missing:
        // the user may mend the cause or name another folder and go again.
        SendMessageA(Progress, PBM_SETPOS, 0, 0);
        EnableWindow(Browse, TRUE);
        EnableWindow(Path, TRUE);
        PathChange();
        return;
    }
    WelcomeForm.ShowModal();
    Close();
}

void TMainForm::ExtractResource(const char* name, const std::string& path, DWORD byteCount)
{
    HRSRC info = FindResourceExA(nullptr, PayloadType, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    HGLOBAL loaded = info ? LoadResource(nullptr, info) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        throw std::runtime_error(std::string("This installer lacks its part \"") + name +
                                 "\"; it is damaged. Nothing more was installed.");
    if (byteCount > SizeofResource(nullptr, info))
        byteCount = SizeofResource(nullptr, info);
    WritePayload(bytes, byteCount, path);
}

// The payload goes to a temporary file beside its place, which replaces the
// old file only once it is whole: a full disk or a file in use leaves the old
// one as it was.
void TMainForm::WritePayload(const void* bytes, DWORD byteCount, const std::string& path)
{
    std::string folder = path.substr(0, path.find_last_of('\\') + 1);
    char temp[MAX_PATH] = "";
    if (folder.size() >= MAX_PATH - 14 || !GetTempFileNameA(folder.c_str(), "orv", 0, temp))
        Fail("Can't write " + path);
    HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        DeleteFileA(temp);
        Fail("Can't write " + path, error);
    }
    DWORD written = 0;
    BOOL wrote = WriteFile(file, bytes, byteCount, &written, nullptr);
    DWORD error = wrote ? ERROR_DISK_FULL : GetLastError();  // a short write means no room
    if (!CloseHandle(file) && wrote && written == byteCount) {
        wrote = FALSE;
        error = GetLastError();
    }
    if (!wrote || written != byteCount) {
        DeleteFileA(temp);
        Fail("Can't write " + path, error);
    }
    if (!MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = GetLastError();
        DeleteFileA(temp);
        Fail("Can't replace " + path + " (is it in use? Close Orvanta and try again)", error);
    }
}

void TMainForm::CreateLink(const std::string& target, const std::string& link,
                           const std::string& iconPath, int iconIndex)
{
    CoInitialize(nullptr);
    IShellLinkA* shellLink = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&shellLink));
    if (SUCCEEDED(hr)) {
        shellLink->SetPath(target.c_str());
        shellLink->SetIconLocation(iconPath.c_str(), iconIndex);
        IPersistFile* file = nullptr;
        hr = shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        if (SUCCEEDED(hr)) {
            wchar_t wide[MAX_PATH];
            hr = MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, MAX_PATH)
                     ? file->Save(wide, TRUE)
                     : HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
            file->Release();
        }
        shellLink->Release();
    }
    CoUninitialize();
    if (FAILED(hr))
        Fail("Can't make the shortcut " + link, DWORD(hr));
}
