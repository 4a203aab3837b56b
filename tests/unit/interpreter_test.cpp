#include "common/locale.h"
#include "engine/interpreter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <thread>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes down every request, one short line each, in the order they came.
// Characters are looked up on the given layout; a lead byte is 0x81 to 0xFE,
// as in the double-byte code pages.
class RecordingHost : public ScriptHost {
public:
    explicit RecordingHost(const Locale& locale = UsEnglishLocale(), bool doubleByte = false)
        : locale_(locale), doubleByte_(doubleByte)
    {
    }

    std::vector<std::string> events;

    void KeyDown(uint8_t vk) override { Add("down %02X", vk); }
    void KeyUp(uint8_t vk) override { Add("up %02X", vk); }
    int16_t KeyScan(char ch) override { return locale_.KeyScan(ch); }
    bool IsLeadByte(char ch) override
    {
        return doubleByte_ && uint8_t(ch) >= 0x81 && uint8_t(ch) <= 0xFE;
    }
    void TypeCharacter(std::string_view character) override
    {
        std::string event = "char";
        for (char c : character)
            event += " " + Hex(uint8_t(c));
        events.push_back(event);
    }
    void Sleep(uint32_t ms) override { Add("sleep %u", ms); }
    void ExitSystem(uint32_t flags) override { Add("exit %u", flags); }
    void ShellOpen(const std::string& file, const std::string& parameters,
                   bool hasParameters) override
    {
        events.push_back("open [" + file + "]" + (hasParameters ? " [" + parameters + "]" : ""));
    }
    void ShellPrint(const std::string& file) override { events.push_back("print [" + file + "]"); }
    void SetRecognitionActive(bool active) override { Add("active %u", unsigned(active)); }
    void CloseEngine() override { events.push_back("close"); }

private:
    void Add(const char* format, unsigned value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, format, value);
        events.push_back(buffer);
    }
    static std::string Hex(uint8_t b)
    {
        char buffer[4];
        std::snprintf(buffer, sizeof buffer, "%02X", b);
        return buffer;
    }

    const Locale& locale_;
    bool doubleByte_;
};

std::vector<uint8_t> Bytes(std::initializer_list<int> bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The bytes of a text-operand statement, zero byte counted.
std::vector<uint8_t> TextStatement(uint8_t opcode, const std::string& text)
{
    std::vector<uint8_t> code = {opcode, uint8_t(text.size() + 1)};
    code.insert(code.end(), text.begin(), text.end());
    code.push_back(0);
    return code;
}

std::vector<std::string> EventsOf(const std::vector<uint8_t>& code, RecordingHost& host)
{
    host.events.clear();
    HeldKeys held;
    RunScript(code.data(), code.size(), host, held);
    return host.events;
}

std::vector<std::string> EventsOf(const std::vector<uint8_t>& code)
{
    RecordingHost host;
    return EventsOf(code, host);
}

struct RunCase {
    const char* what;
    std::vector<uint8_t> code;
    std::vector<std::string> events;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.what; }

class RunEvents : public testing::TestWithParam<RunCase> {};

TEST_P(RunEvents, AreSentInOrder)
{
    EXPECT_EQ(EventsOf(GetParam().code), GetParam().events) << GetParam().what;
}

const RunCase runCases[] = {
    {"nothing", {}, {}},
    {"sleep 0 and 255", Bytes({1, 0, 1, 255}), {"sleep 0", "sleep 255000"}},
    {"the exit-windows family",
     Bytes({2, 3, 4, 5}),
     {"exit 1", "exit 0", "exit 2", "exit 8"}},
    {"deactivate, activate", Bytes({6, 14}), {"active 0", "active 1"}},
    {"empty chord", Bytes({8, 0}), {}},
    {"chord ctrl alt delete",
     Bytes({8, 3, 1, 0, 29}),
     {"down 11", "down 12", "down 2E", "up 2E", "up 12", "up 11"}},
    {"chord mixing a name and a raw key",
     Bytes({8, 3, 1, 255, 0x53}),
     {"down 11", "down 53", "up 53", "up 11"}},
    {"raw key 255 in a chord", Bytes({8, 2, 255, 255}), {"down FF", "up FF"}},
    {"press and release by name and raw",
     Bytes({12, 2, 13, 2, 12, 255, 0x41, 13, 255, 0x41}),
     {"down 10", "up 10", "down 41", "up 41"}},
    {"unassigned opcodes are skipped",
     Bytes({0, 15, 7, 200, 255, 14}),
     {"close", "active 1"}},
    {"statements after close still run", Bytes({7, 2}), {"close", "exit 1"}},
    {"empty text", Bytes({11, 1, 0}), {}},
    {"text of lower and upper case",
     TextStatement(11, "aA"),
     {"down 41", "up 41", "down 10", "down 41", "up 41", "up 10"}},
    {"text of a shifted symbol", TextStatement(11, "!"),
     {"down 10", "down 31", "up 31", "up 10"}},
    {"text the layout cannot type goes as a character",
     TextStatement(11, "a\xE9" "b"),
     {"down 41", "up 41", "char E9", "down 42", "up 42"}},
    {"text stops at its zero byte", Bytes({11, 4, 'a', 0, 'b', 0}), {"down 41", "up 41"}},
    {"print keeps quotes", TextStatement(10, "\"a b.txt\" x"), {"print [\"a b.txt\" x]"}},
};

// Test names from the case descriptions: "chord ctrl alt delete" runs as ChordCtrlAltDelete.
std::string CaseName(const testing::TestParamInfo<RunCase>& info)
{
    std::string name;
    bool upper = true;
    for (const char* p = info.param.what; *p; p++) {
        if (!std::isalnum(static_cast<unsigned char>(*p))) {
            upper = true;
            continue;
        }
        name += upper ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
        upper = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Interpreter, RunEvents, testing::ValuesIn(runCases), CaseName);

struct OpenCase {
    const char* operand;
    const char* event;
};

// The quote rule splits program and parameters; a lone quote opens the whole text.
TEST(Interpreter, OpenSplitsAtQuotes)
{
    const OpenCase cases[] = {
        {"notepad.exe", "open [notepad.exe]"},
        {"C:\\My Files\\notes.txt", "open [C:\\My Files\\notes.txt]"},
        {"\"C:\\Program Files\\app.exe\" one two",
         "open [\"C:\\Program Files\\app.exe\"] [one two]"},
        {"\"C:\\Program Files\\app.exe\"", "open [\"C:\\Program Files\\app.exe\"] []"},
        {"\"app.exe\" ", "open [\"app.exe\"] []"},
        {"\"app.exe\"xy", "open [\"app.exe\"] [y]"},
        {"run \"a b\" c", "open [run \"a b\"] [c]"},
        {"\"a\" \"b c\"", "open [\"a\"] [\"b c\"]"},
        {"\"unclosed path", "open [\"unclosed path]"},
        {"half\"", "open [half\"]"},
        {"", "open []"},
    };
    for (const OpenCase& c : cases)
        EXPECT_EQ(EventsOf(TextStatement(9, c.operand)), std::vector<std::string>{c.event})
            << c.operand;
}

// "text" on the German table: Shift alone as on any layout, AltGr characters
// with Ctrl and Alt held around their key, the rest as Unicode characters.
TEST(Interpreter, TextOnTheGermanLayout)
{
    const RunCase cases[] = {
        {"plain and shifted", TextStatement(11, "yZ\xDF?"),
         {"down 59", "up 59", "down 10", "down 5A", "up 5A", "up 10", "down DB", "up DB",
          "down 10", "down DB", "up DB", "up 10"}},
        {"umlauts and the section sign", TextStatement(11, "\xE4\xA7"),
         {"down DE", "up DE", "down 10", "down 33", "up 33", "up 10"}},
        {"at sign with AltGr", TextStatement(11, "@"),
         {"down 11", "down 12", "down 51", "up 51", "up 12", "up 11"}},
        {"braces, euro and micro with AltGr", TextStatement(11, "{\x80\xB5}"),
         {"down 11", "down 12", "down 37", "up 37", "up 12", "up 11",
          "down 11", "down 12", "down 45", "up 45", "up 12", "up 11",
          "down 11", "down 12", "down 4D", "up 4D", "up 12", "up 11",
          "down 11", "down 12", "down 30", "up 30", "up 12", "up 11"}},
        {"a character no key types", TextStatement(11, "\xE9"), {"char E9"}},
    };
    RecordingHost german(GermanLocale());
    for (const RunCase& c : cases)
        EXPECT_EQ(EventsOf(c.code, german), c.events) << c.what;
}

// A result with every shift bit: Shift, Ctrl and Alt go down in that order and
// come up in reverse. A shift state that cannot be pressed (Hankaku, 0x800)
// sends the character instead.
TEST(Interpreter, TextHoldsEveryShiftKeyTheLayoutAsksFor)
{
    class OddLayoutHost : public RecordingHost {
        int16_t KeyScan(char ch) override
        {
            return ch == '{' ? 0x730 : ch == '}' ? 0x830 : RecordingHost::KeyScan(ch);
        }
    } host;
    EXPECT_EQ(EventsOf(TextStatement(11, "{}"), host),
              (std::vector<std::string>{"down 10", "down 11", "down 12", "down 30", "up 30",
                                        "up 12", "up 11", "up 10", "char 7D"}));
}

// In a double-byte code page a lead byte and its trail byte are one character,
// even when the trail byte alone would be a key; a lead byte at the very end
// stands alone.
TEST(Interpreter, TextKeepsDoubleByteCharactersWhole)
{
    RecordingHost host(UsEnglishLocale(), true);
    EXPECT_EQ(EventsOf(TextStatement(11, "a\x82\x61" "b\x82"), host),
              (std::vector<std::string>{"down 41", "up 41", "char 82 61", "down 42", "up 42",
                                        "char 82"}));
}

// Keys a script leaves down are let go of when the engine ends, last pressed
// first; a key pressed and released again, or released before its press, is
// not sent twice, and once released nothing goes down any more.
TEST(Interpreter, HeldKeysAreReleasedAtTheEnd)
{
    const RunCase cases[] = {
        {"nothing held", Bytes({12, 2, 13, 2, 8, 2, 1, 29}), {}},
        {"press shift, press a", Bytes({12, 2, 12, 255, 0x41}), {"up 41", "up 10"}},
        {"pressed twice, held once", Bytes({12, 1, 12, 1}), {"up 11"}},
        {"release before press", Bytes({13, 0, 12, 0}), {"up 12"}},
        {"text inside press ctrl", Bytes({12, 1, 11, 2, 'A', 0}), {"up 11"}},
    };
    for (const RunCase& c : cases) {
        RecordingHost host;
        HeldKeys held;
        RunScript(c.code.data(), c.code.size(), host, held);
        host.events.clear();
        held.ReleaseAll(host);
        EXPECT_EQ(host.events, c.events) << c.what;

        // A run still going after the end sends its key-ups but no key-down.
        host.events.clear();
        RunScript(c.code.data(), c.code.size(), host, held);
        for (const std::string& e : host.events)
            EXPECT_EQ(e.rfind("up ", 0), 0u) << c.what << ": " << e;
    }
}

// Runs on several threads share the engine's held keys: whatever each left
// down is released once, and nothing else.
TEST(Interpreter, HeldKeysOfConcurrentRuns)
{
    class CountingHost : public RecordingHost {
    public:
        std::atomic<int> down[256] = {};
        void KeyDown(uint8_t vk) override { down[vk] = 1; }
        void KeyUp(uint8_t vk) override { down[vk] = 0; }
    } host;
    HeldKeys held;
    const std::vector<uint8_t> code = Bytes({8, 2, 1, 0, 11, 4, 'a', 'B', '@', 0, 12, 255, 0x51});
    std::vector<std::thread> runs;
    for (int t = 0; t < 4; t++)
        runs.emplace_back([&] {
            for (int i = 0; i < 200; i++)
                RunScript(code.data(), code.size(), host, held);
        });
    for (std::thread& t : runs)
        t.join();
    EXPECT_EQ(host.down[0x51], 1);
    held.ReleaseAll(host);
    for (int vk = 0; vk < 256; vk++)
        EXPECT_EQ(host.down[vk], 0) << vk;
}

// Byte code the compiler cannot make: the run performs the statements that fit
// and stops at the first that does not, never reading past the end. A text
// operand without its zero byte still fits: it ends with its length.
TEST(Interpreter, MalformedByteCodeStaysWithinItsBytes)
{
    const RunCase cases[] = {
        {"sleep without seconds", Bytes({7, 1}), {"close"}},
        {"press at the end", Bytes({7, 12}), {"close"}},
        {"escape without its code", Bytes({7, 12, 255}), {"close"}},
        {"key index past the table", Bytes({7, 12, 34, 7}), {"close"}},
        {"key list count past the end", Bytes({7, 8, 3, 1, 0}), {"close"}},
        {"key list with an index past the table", Bytes({7, 8, 2, 1, 99, 7}), {"close"}},
        {"key list ending inside an escape", Bytes({7, 8, 2, 1, 255, 0x41, 7}), {"close"}},
        {"text length past the end", Bytes({7, 11, 9, 'a', 0}), {"close"}},
        {"text length 0 (no zero byte)", Bytes({11, 0, 7}), {"close"}},
        {"text without its zero byte", Bytes({11, 1, 'a', 7}), {"down 41", "up 41", "close"}},
    };
    for (const RunCase& c : cases)
        EXPECT_EQ(EventsOf(c.code), c.events) << c.what;
}

}  // namespace
