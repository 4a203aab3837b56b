// Runs one command's byte code, statement by statement, through a host that
// performs each action. The engine's host does it with Win32; tests record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    virtual void KeyDown(uint8_t vk) = 0;
    virtual void KeyUp(uint8_t vk) = 0;
    // As VkKeyScanA, for the layout of the window that will receive the keys.
    virtual int16_t KeyScan(char ch) = 0;
    // True for the first byte of a two-byte character of the ANSI code page.
    virtual bool IsLeadByte(char ch) = 0;
    // One character of the ANSI code page (one byte, or a lead and a trail
    // byte) typed as a Unicode character rather than as keys.
    virtual void TypeCharacter(std::string_view character) = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual void ExitSystem(uint32_t flags) = 0;  // EWX_LOGOFF 0, SHUTDOWN 1, REBOOT 2, POWEROFF 8
    // ShellExecuteA with the verb "open"; hasParameters false means no parameters at all.
    virtual void ShellOpen(const std::string& file, const std::string& parameters,
                           bool hasParameters) = 0;
    virtual void ShellPrint(const std::string& file) = 0;
    virtual void SetRecognitionActive(bool active) = 0;
    virtual void CloseEngine() = 0;
};

// The keys that running scripts hold down, shared by every run of one engine,
// so that the engine can let go of them when it ends. Key events go through it.
class HeldKeys {
public:
    void Down(uint8_t vk, ScriptHost& host);
    void Up(uint8_t vk, ScriptHost& host);
    // Key-up for every key still held, the last pressed first. From then on no
    // key goes down, so a run that is still going cannot leave one held.
    void ReleaseAll(ScriptHost& host);

private:
    std::mutex mutex_;
    std::vector<uint8_t> keys_;  // in the order they went down
    bool released_ = false;
};

void RunScript(const uint8_t* code, size_t length, ScriptHost& host, HeldKeys& held);
