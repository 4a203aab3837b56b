#include "speech/grammar.h"

#include <cwctype>
#include <map>

static const wchar_t* const Ones[] = {
    L"zero", L"one", L"two", L"three", L"four", L"five", L"six", L"seven", L"eight", L"nine",
    L"ten", L"eleven", L"twelve", L"thirteen", L"fourteen", L"fifteen", L"sixteen",
    L"seventeen", L"eighteen", L"nineteen"};
static const wchar_t* const Tens[] = {L"", L"", L"twenty", L"thirty", L"forty",
                                      L"fifty", L"sixty", L"seventy", L"eighty", L"ninety"};

static bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

static bool IsLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Letters beyond plain English stay in the word, which the dictionary then lacks.
static bool InWord(wchar_t c)
{
    return IsLetter(c) || (c > 0x7F && !iswspace(c));
}

static wchar_t Lower(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
}

static void Append(std::wstring& out, const std::wstring& word)
{
    if (!out.empty())
        out += L' ';
    out += word;
}

// 1 to 999.
static std::wstring Hundreds(unsigned n)
{
    std::wstring out;
    if (n >= 100) {
        Append(out, Ones[n / 100]);
        Append(out, L"hundred");
        n %= 100;
    }
    if (n >= 20) {
        Append(out, Tens[n / 10]);
        n %= 10;
        if (n)
            Append(out, Ones[n]);
    } else if (n) {
        Append(out, Ones[n]);
    }
    return out;
}

std::wstring NumberWords(const std::wstring& digits)
{
    std::wstring out;
    if (digits.empty())
        return out;
    if ((digits[0] == L'0' && digits.size() > 1) || digits.size() > 9) {
        for (wchar_t d : digits)
            Append(out, Ones[d - L'0']);
        return out;
    }
    unsigned long n = std::stoul(digits);
    if (n == 0)
        return Ones[0];
    static const struct {
        unsigned long size;
        const wchar_t* name;
    } Scales[] = {{1000000, L"million"}, {1000, L"thousand"}, {1, nullptr}};
    for (const auto& scale : Scales) {
        unsigned part = unsigned(n / scale.size % 1000);
        if (!part)
            continue;
        Append(out, Hundreds(part));
        if (scale.name)
            Append(out, scale.name);
    }
    return out;
}

std::vector<std::wstring> SpokenWords(const std::wstring& phrase)
{
    // Words are runs of letters with inner apostrophes; digits make numbers;
    // anything else outside plain English letters is kept as a word of its own
    // so that the phrase is reported rather than heard as something else.
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < phrase.size()) {
        wchar_t c = phrase[i];
        if (IsDigit(c)) {
            size_t end = i;
            while (end < phrase.size() && IsDigit(phrase[end]))
                end++;
            std::wstring spoken = NumberWords(phrase.substr(i, end - i));
            size_t at = 0;
            while (at < spoken.size()) {
                size_t space = spoken.find(L' ', at);
                if (space == std::wstring::npos)
                    space = spoken.size();
                words.push_back(spoken.substr(at, space - at));
                at = space + 1;
            }
            i = end;
        } else if (InWord(c)) {
            std::wstring word;
            while (i < phrase.size() &&
                   (InWord(phrase[i]) ||
                    (phrase[i] == L'\'' && i + 1 < phrase.size() && InWord(phrase[i + 1]))))
                word += Lower(phrase[i++]);
            words.push_back(word);
        } else {
            i++;  // white space and punctuation separate words
        }
    }
    return words;
}

// Latin-1's letters with accents, from U+00C0, as plain letters; "" where
// the character is no letter (the signs of multiplication and division).
static const char* const Plain[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y"};

std::string Spelling(const std::wstring& word)
{
    std::string out;
    for (wchar_t c : word) {
        if (IsLetter(c) || c == L'\'')
            out += char(Lower(c));
        else if (c >= 0xC0 && c <= 0xFF && *Plain[c - 0xC0])
            out += Plain[c - 0xC0];
        else
            return "";
    }
    return out;
}

Grammar BuildGrammar(const std::vector<std::wstring>& phrases,
                     const std::function<bool(const std::string&)>& known,
                     const std::function<std::vector<std::string>(const std::string&)>& sound)
{
    Grammar grammar;
    std::map<std::vector<std::string>, size_t> seen;
    std::map<std::string, bool> sounded;  // by spelling: whether it could be
    for (size_t p = 0; p < phrases.size(); p++) {
        std::vector<std::wstring> spoken = SpokenWords(phrases[p]);
        std::vector<std::string> words;
        UnheardPhrase unheard{p, {}};
        for (const std::wstring& word : spoken) {
            std::string spelling = Spelling(word);
            if (spelling.empty() || !known(spelling)) {
                auto found = sounded.find(spelling);
                if (found == sounded.end()) {
                    std::vector<std::string> phones;
                    if (!spelling.empty() && sound)
                        phones = sound(spelling);
                    found = sounded.emplace(spelling, !phones.empty()).first;
                    if (found->second)
                        grammar.given.push_back({word, std::move(phones)});
                }
                if (!found->second)
                    unheard.unknown.push_back(word);
            }
            words.push_back(spelling);
        }
        if (words.empty() || !unheard.unknown.empty()) {
            grammar.unheard.push_back(std::move(unheard));
            continue;
        }
        auto found = seen.find(words);
        if (found != seen.end()) {
            grammar.entries[found->second].phrases.push_back(p);
            continue;
        }
        seen.emplace(words, grammar.entries.size());
        grammar.entries.push_back({std::move(words), {p}});
    }
    return grammar;
}

std::string GrammarText(const Grammar& grammar)
{
    std::string text = "#JSGF V1.0;\ngrammar orvanta;\npublic <phrase> =";
    for (size_t i = 0; i < grammar.entries.size(); i++) {
        text += i ? "\n    | (" : " (";
        for (const std::string& word : grammar.entries[i].words)
            text += " " + word;
        text += " )";
    }
    return text + ";\n";
}
