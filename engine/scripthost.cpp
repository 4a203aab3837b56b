#include "scripthost.h"

#include <objbase.h>
#include <shellapi.h>

void Win32ScriptHost::KeyDown(uint8_t vk)
{
    keybd_event(vk, 0, 0, 0);
}

void Win32ScriptHost::KeyUp(uint8_t vk)
{
    keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

// The keys go to the foreground window, so its layout decides which keys
// type a character; with two layouts installed the engine's own may differ.
static HKL TargetLayout()
{
    HWND foreground = GetForegroundWindow();
    return GetKeyboardLayout(foreground ? GetWindowThreadProcessId(foreground, nullptr) : 0);
}

// Whether the key with the shift keys of scan gives the character on the
// layout. Flag 4 keeps a dead key from being left pending where Windows knows
// the flag; elsewhere a second call takes it back.
static bool KeysGive(char ch, SHORT scan, HKL layout)
{
    BYTE state[256] = {};
    if (scan & 0x100)
        state[VK_SHIFT] = 0x80;
    if (scan & 0x200)
        state[VK_CONTROL] = 0x80;
    if (scan & 0x400)
        state[VK_MENU] = 0x80;
    UINT vk = scan & 0xFF;
    UINT scanCode = MapVirtualKeyExA(vk, 0, layout);
    WCHAR out[4];
    int n = ToUnicodeEx(vk, scanCode, state, out, 4, 4, layout);
    if (n < 0) {
        ToUnicodeEx(vk, scanCode, state, out, 4, 4, layout);
        return false;
    }
    WCHAR wanted = 0;
    MultiByteToWideChar(CP_ACP, 0, &ch, 1, &wanted, 1);
    return n == 1 && out[0] == wanted;
}

// A character behind Ctrl or Alt (AltGr) counts as typable only where the
// system turns those keys into it: Wine, for one, takes AltGr only from the
// real keyboard. Otherwise it goes as a Unicode character.
int16_t Win32ScriptHost::KeyScan(char ch)
{
    HKL layout = TargetLayout();
    SHORT scan = VkKeyScanExA(ch, layout);
    if (scan != -1 && (scan & 0x600) && !KeysGive(ch, scan, layout))
        return -1;
    return scan;
}

bool Win32ScriptHost::IsLeadByte(char ch)
{
    return IsDBCSLeadByte(BYTE(ch)) != FALSE;
}

void Win32ScriptHost::TypeCharacter(std::string_view character)
{
    WCHAR wide[2];
    int n = MultiByteToWideChar(CP_ACP, 0, character.data(), int(character.size()), wide, 2);
    INPUT inputs[4] = {};
    for (int i = 0; i < n; i++) {
        for (int up = 0; up < 2; up++) {
            INPUT& in = inputs[2 * i + up];
            in.type = INPUT_KEYBOARD;
            in.ki.wScan = wide[i];
            in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
        }
    }
    if (n > 0)
        SendInput(UINT(2 * n), inputs, sizeof(INPUT));
}

void Win32ScriptHost::Sleep(uint32_t milliseconds)
{
    ::Sleep(milliseconds);
}

void Win32ScriptHost::ExitSystem(uint32_t flags)
{
    EnableShutdownPrivilege();
    ExitWindowsEx(flags, 0);
}

// Verbs may be carried out by COM extensions or DDE, which need an apartment
// on this worker thread and are handed over before it goes on (and ends).
// A failure shows no box, as with ShellExecute: nobody waits at a worker.
static void ShellVerb(const char* verb, const std::string& file, const char* parameters)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    ShellExecuteExA(&info);
    if (SUCCEEDED(com))
        CoUninitialize();
}

void Win32ScriptHost::ShellOpen(const std::string& file, const std::string& parameters,
                                bool hasParameters)
{
    ShellVerb("open", file, hasParameters ? parameters.c_str() : nullptr);
}

void Win32ScriptHost::ShellPrint(const std::string& file)
{
    ShellVerb("print", file, nullptr);
}

// A statement for the indicator is not lost for want of the window: during
// start-up a command may run before the window is made.
HWND Win32ScriptHost::Indicator()
{
    while (!indicator_ && pending_) {
        indicator_ = static_cast<HWND>(InterlockedCompareExchangePointer(
            reinterpret_cast<void* volatile*>(pending_), nullptr, nullptr));
        if (!indicator_)
            ::Sleep(20);
    }
    return indicator_;
}

void Win32ScriptHost::SetRecognitionActive(bool active)
{
    PostMessageA(Indicator(), WMAPP_SETACTIVE, active ? 1 : 0, 0);
}

void Win32ScriptHost::CloseEngine()
{
    PostMessageA(Indicator(), WMAPP_CLOSE, 0, 0);
}

void EnableShutdownPrivilege()
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
}
