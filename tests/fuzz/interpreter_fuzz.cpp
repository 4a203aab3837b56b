// The interpreter on arbitrary bytes with a host that only checks what it is asked.
#include "common/locale.h"
#include "engine/interpreter.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

class CheckingHost : public ScriptHost {
public:
    bool down[256] = {};  // as the system keeps it: one state per key

    void KeyDown(uint8_t vk) override { down[vk] = true; }
    void KeyUp(uint8_t vk) override { down[vk] = false; }
    int16_t KeyScan(char ch) override { return UsEnglishLocale().KeyScan(ch); }
    bool IsLeadByte(char) override { return false; }
    void TypeCharacter(std::string_view character) override
    {
        if (character.size() != 1)
            std::abort();
    }
    void Sleep(uint32_t ms) override
    {
        if (ms > 255000 || ms % 1000)
            std::abort();
    }
    void ExitSystem(uint32_t flags) override
    {
        if (flags != 0 && flags != 1 && flags != 2 && flags != 8)
            std::abort();
    }
    void ShellOpen(const std::string& file, const std::string& parameters, bool hasParameters) override
    {
        // A split leaves the program with both of its quotes.
        if (hasParameters && (file.empty() || file.back() != '"'))
            std::abort();
        if (!hasParameters && !parameters.empty())
            std::abort();
    }
    void ShellPrint(const std::string& file) override {}
    void SetRecognitionActive(bool active) override {}
    void CloseEngine() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> code(new uint8_t[size]);
    std::copy(data, data + size, code.get());
    CheckingHost host;
    HeldKeys held;
    RunScript(code.get(), size, host, held);
    // Whatever the script left down, the engine's end lets go of.
    held.ReleaseAll(host);
    for (bool d : host.down)
        if (d)
            std::abort();
    return 0;
}
