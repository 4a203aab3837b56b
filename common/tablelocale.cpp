// Keyboard layouts as tables, for the tests: what VkKeyScanA and
// MapVirtualKeyA answer on a US English and on a German keyboard.
#include "locale.h"

#include <vector>

namespace {

constexpr int16_t ShiftBit = 0x100;
constexpr int16_t AltGrBits = 0x600;  // Ctrl+Alt, as Windows reports AltGr

// A key that carries characters: plain, with Shift, with AltGr (0 for none).
struct CharKey {
    uint8_t vk;
    char plain;
    char shifted;
    char altGr;
};

// Keys every layout here shares: letters are added by the class.
const std::vector<CharKey> CommonKeys = {
    {0x20, ' ', 0, 0}, {0x09, '\t', 0, 0}, {0x0D, '\r', 0, 0}, {0x08, '\b', 0, 0},
    {0x1B, '\x1b', 0, 0},
};

const std::vector<CharKey> UsKeys = {
    {0x30, '0', ')', 0}, {0x31, '1', '!', 0}, {0x32, '2', '@', 0}, {0x33, '3', '#', 0},
    {0x34, '4', '$', 0}, {0x35, '5', '%', 0}, {0x36, '6', '^', 0}, {0x37, '7', '&', 0},
    {0x38, '8', '*', 0}, {0x39, '9', '(', 0}, {0xBA, ';', ':', 0}, {0xBB, '=', '+', 0},
    {0xBC, ',', '<', 0}, {0xBD, '-', '_', 0}, {0xBE, '.', '>', 0}, {0xBF, '/', '?', 0},
    {0xC0, '`', '~', 0}, {0xDB, '[', '{', 0}, {0xDC, '\\', '|', 0}, {0xDD, ']', '}', 0},
    {0xDE, '\'', '"', 0},
};

// German (Germany), in the Windows-1252 code page: umlauts on their own keys,
// @ { [ ] } \ ~ | EUR and micro only with AltGr.
const std::vector<CharKey> GermanKeys = {
    {0x30, '0', '=', '}'},      {0x31, '1', '!', 0},        {0x32, '2', '"', '\xB2'},
    {0x33, '3', '\xA7', '\xB3'}, {0x34, '4', '$', 0},       {0x35, '5', '%', 0},
    {0x36, '6', '&', 0},        {0x37, '7', '/', '{'},      {0x38, '8', '(', '['},
    {0x39, '9', ')', ']'},      {0xDB, '\xDF', '?', '\\'},  {0xBB, '+', '*', '~'},
    {0xBF, '#', '\'', 0},       {0xBC, ',', ';', 0},        {0xBE, '.', ':', 0},
    {0xBD, '-', '_', 0},        {0xBA, '\xFC', '\xDC', 0},  {0xC0, '\xF6', '\xD6', 0},
    {0xDE, '\xE4', '\xC4', 0},  {0xE2, '<', '>', '|'},      {0xDC, '^', '\xB0', 0},
    {'Q', 0, 0, '@'},           {'E', 0, 0, '\x80'},        {'M', 0, 0, '\xB5'},
};

class TableLocale : public Locale {
public:
    explicit TableLocale(const std::vector<CharKey>& keys) : keys_(CommonKeys)
    {
        keys_.insert(keys_.end(), keys.begin(), keys.end());
    }

    int16_t KeyScan(char ch) const override
    {
        if (ch >= 'a' && ch <= 'z')
            return int16_t(ch - 'a' + 'A');
        if (ch >= 'A' && ch <= 'Z')
            return int16_t(ShiftBit | ch);
        for (const CharKey& k : keys_) {
            if (k.plain == ch)
                return k.vk;
            if (k.shifted && k.shifted == ch)
                return int16_t(ShiftBit | k.vk);
            if (k.altGr && k.altGr == ch)
                return int16_t(AltGrBits | k.vk);
        }
        return -1;
    }

    uint32_t MapKey(uint32_t code, uint32_t mapType) const override
    {
        if (mapType != MapVkToChar)
            return 0;
        if (code >= 'A' && code <= 'Z')
            return code;
        if (code >= 0x60 && code <= 0x69)  // numeric keypad digits
            return '0' + (code - 0x60);
        for (const CharKey& k : keys_)
            if (k.vk == code)
                return static_cast<unsigned char>(k.plain);
        return 0;
    }

    bool SameText(std::string_view a, std::string_view b) const override
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); i++)
            if (Fold(a[i]) != Fold(b[i]))
                return false;
        return true;
    }

    // Latin-1 stands in for the single-byte code pages of both layouts.
    std::u16string AnsiToWide(std::string_view text) const override
    {
        std::u16string out;
        for (char c : text)
            out += char16_t(static_cast<unsigned char>(c));
        return out;
    }

    std::string WideToAnsi(std::u16string_view text) const override
    {
        std::string out;
        for (char16_t c : text)
            out += c < 256 ? char(c) : '?';
        return out;
    }

private:
    static char Fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

    std::vector<CharKey> keys_;
};

}  // namespace

const Locale& UsEnglishLocale()
{
    static const TableLocale locale(UsKeys);
    return locale;
}

const Locale& GermanLocale()
{
    static const TableLocale locale(GermanKeys);
    return locale;
}
