// orv_microphone PHRASES SECONDS (Windows): the registered speech service
// listening to the default capture device for SECONDS with the phrases of
// PHRASES active (one a line; a phrase's identifier is its line, from 0), as
// the engine sets it up. One line per utterance the service tells of, with
// the wall-clock time in Unix milliseconds: "TIME heard INDEX CONFIDENCE" for
// a command that ran, "TIME other" for the rest.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/service.h"

namespace {

long long UnixMilliseconds()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG t = ULONGLONG(now.dwHighDateTime) << 32 | now.dwLowDateTime;
    return (long long)(t / 10000) - 11644473600000LL;
}

class PrintingSink final : public IVoiceCmdNotifyW {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IVoiceCmdNotifyW))
            return E_NOINTERFACE;
        *out = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // lives on the stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CommandRecognize(DWORD identifier, const wchar_t*, DWORD confidence,
                                               const VoiceMenuName*) override
    {
        printf("%lld heard %lu %lu\n", UnixMilliseconds(), identifier, confidence);
        fflush(stdout);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CommandOther(const VoiceMenuName*, const wchar_t*) override
    {
        printf("%lld other\n", UnixMilliseconds());
        fflush(stdout);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CommandStart() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE MenuActivate(const VoiceMenuName*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UtteranceBegin() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UtteranceEnd() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE VUMeter(WORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AttribChanged(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Interference(DWORD kind) override
    {
        fprintf(stderr, "interference %lu\n", kind);
        return S_OK;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fputs("usage: orv_microphone PHRASES SECONDS\n", stderr);
        return 2;
    }
    std::vector<std::wstring> phrases;
    std::ifstream list(argv[1]);
    for (std::string line; std::getline(list, line);)
        phrases.emplace_back(line.begin(), line.end());
    PrintingSink sink;
    BenchService service;
    if (!service.Open("orv_microphone", phrases, &sink))
        return 2;
    BenchService::Run(DWORD(atoi(argv[2])) * 1000, 50);
    return 0;
}
