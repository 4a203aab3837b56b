#include "interpreter.h"

#include "../common/bytecode.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint8_t VkShift = 0x10;
constexpr uint8_t VkControl = 0x11;
constexpr uint8_t VkMenu = 0x12;

// The shift states of a VkKeyScanA result that can be pressed, in the order
// they go down; any other bit set (or -1) means no key types the character.
struct ShiftKey {
    int16_t bit;
    uint8_t vk;
};
constexpr ShiftKey ShiftKeys[] = {{0x100, VkShift}, {0x200, VkControl}, {0x400, VkMenu}};
constexpr int16_t PressableBits = 0x7FF;

// One run of byte code: the host that performs it and the engine's held keys.
struct Run {
    ScriptHost& host;
    HeldKeys& held;
    void Down(uint8_t vk) { held.Down(vk, host); }
    void Up(uint8_t vk) { held.Up(vk, host); }
};

// A character goes as its key with the shift keys it needs held around it;
// one that no key of the layout types goes as a Unicode character.
void TypeText(std::string_view text, Run& run)
{
    for (size_t i = 0; i < text.size(); i++) {
        if (run.host.IsLeadByte(text[i]) && i + 1 < text.size()) {
            run.host.TypeCharacter(text.substr(i, 2));
            i++;
            continue;
        }
        int16_t scan = run.host.KeyScan(text[i]);
        if ((scan & ~PressableBits) != 0) {
            run.host.TypeCharacter(text.substr(i, 1));
            continue;
        }
        uint8_t vk = uint8_t(scan & 0xFF);
        for (const ShiftKey& s : ShiftKeys)
            if (scan & s.bit)
                run.Down(s.vk);
        run.Down(vk);
        run.Up(vk);
        for (size_t k = std::size(ShiftKeys); k-- > 0;)
            if (scan & ShiftKeys[k].bit)
                run.Up(ShiftKeys[k].vk);
    }
}

// "open": a quoted program path keeps its quotes; what follows the closing
// quote and one separator character is the parameters. A single quote with
// no partner opens the whole text, as if there were no quotes.
void Open(std::string_view text, ScriptHost& host)
{
    size_t q1 = text.find('"');
    size_t q2 = q1 == std::string_view::npos ? q1 : text.find('"', q1 + 1);
    if (q2 == std::string_view::npos) {
        host.ShellOpen(std::string(text), std::string(), false);
        return;
    }
    std::string file(text.substr(0, q2 + 1));
    std::string parameters(q2 + 2 < text.size() ? text.substr(q2 + 2) : std::string_view());
    host.ShellOpen(file, parameters, true);
}

void Perform(const Statement& st, Run& run)
{
    ScriptHost& host = run.host;
    switch (st.opcode) {
    case OpSleep: host.Sleep(st.seconds * 1000u); break;
    case OpShutdown: host.ExitSystem(1); break;
    case OpLogoff: host.ExitSystem(0); break;
    case OpReboot: host.ExitSystem(2); break;
    case OpPoweroff: host.ExitSystem(8); break;
    case OpDeactivate: host.SetRecognitionActive(false); break;
    case OpActivate: host.SetRecognitionActive(true); break;
    case OpClose: host.CloseEngine(); break;
    case OpKey:
        for (size_t i = 0; i < st.keyCount; i++)
            run.Down(VirtualKeyOf(st.keys[i]));
        for (size_t i = st.keyCount; i-- > 0;)
            run.Up(VirtualKeyOf(st.keys[i]));
        break;
    case OpOpen: Open(st.text, host); break;
    case OpPrint: host.ShellPrint(std::string(st.text)); break;
    case OpText: TypeText(st.text, run); break;
    case OpPress: run.Down(VirtualKeyOf(st.keys[0])); break;
    case OpRelease: run.Up(VirtualKeyOf(st.keys[0])); break;
    default: break;  // unassigned opcodes do nothing
    }
}

}  // namespace

// The event goes out under the lock, so none can slip in after ReleaseAll.
void HeldKeys::Down(uint8_t vk, ScriptHost& host)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (released_)
        return;
    host.KeyDown(vk);
    if (std::find(keys_.begin(), keys_.end(), vk) == keys_.end())
        keys_.push_back(vk);
}

void HeldKeys::Up(uint8_t vk, ScriptHost& host)
{
    std::lock_guard<std::mutex> lock(mutex_);
    host.KeyUp(vk);
    keys_.erase(std::remove(keys_.begin(), keys_.end(), vk), keys_.end());
}

void HeldKeys::ReleaseAll(ScriptHost& host)
{
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    for (size_t i = keys_.size(); i-- > 0;)
        host.KeyUp(keys_[i]);
    keys_.clear();
}

void RunScript(const uint8_t* code, size_t length, ScriptHost& host, HeldKeys& held)
{
    Run run{host, held};
    Statement st;
    for (size_t pos = 0; ReadStatement(code, length, pos, st); pos += st.size)
        Perform(st, run);
}
