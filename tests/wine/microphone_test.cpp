// The speech service listening to the microphone: Wine's default capture
// device is a recording of "volume five" played in a loop (tools/fake-microphone,
// given to this test by PULSE_SERVER). Without it the test is skipped. The
// sound reaches Wine through two resamplers and a pipe that does not keep
// every sample in place, so which phrase it is heard as is left to the tests
// of recordings; this one follows the capture path: levels, utterances cut
// out and decoded while listening, a closed device while not.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "speech.h"
#include "speech/voicecmd.h"
#include "winetest.h"

namespace {

class MicrophoneSink final : public TestSink {
public:
    std::vector<DWORD> recognized;
    int utterances = 0;
    int levels = 0;
    WORD loudest = 0;
    std::vector<DWORD> interference;

    HRESULT STDMETHODCALLTYPE Interference(DWORD kind) override
    {
        interference.push_back(kind);
        return S_OK;
    }

    MicrophoneSink() { refs = 1; }
    HRESULT STDMETHODCALLTYPE CommandRecognize(DWORD identifier, const wchar_t*, DWORD,
                                               const VoiceMenuName*) override
    {
        recognized.push_back(identifier);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UtteranceBegin() override
    {
        utterances++;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE VUMeter(WORD level) override
    {
        levels++;
        loudest = std::max(loudest, level);
        return S_OK;
    }

protected:
    void Released() override {}  // lives on the stack
};

}  // namespace

TEST(Microphone, SpeechIsCutOutAndDecodedOnlyWhileListening)
{
    if (!getenv("PULSE_SERVER"))
        GTEST_SKIP() << "no recorded microphone (tools/fake-microphone)";
    ASSERT_TRUE(RegisterSpeech());
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MicrophoneSink sink;
    ListeningService service;
    ASSERT_EQ(S_OK, service.Start(&sink, {{5, L"volume 5"}, {6, L"close window"}}));

    // The recording comes round every three seconds or so.
    EXPECT_TRUE(WaitUntil([&] { return sink.utterances >= 2; }, 20000));
    EXPECT_GT(sink.levels, 0);
    EXPECT_GT(sink.loudest, 0);

    // Asleep, the device is closed: nothing more is heard.
    service.attributes->AwakeStateSet(0);
    WaitUntil([] { return false; }, 500);
    sink.utterances = 0;
    sink.levels = 0;
    WaitUntil([] { return false; }, 8000);
    EXPECT_EQ(0, sink.utterances);
    EXPECT_EQ(0, sink.levels);

    service.Release();
    CoUninitialize();
}

// The audio server goes away for a few seconds (tools/fake-microphone makes
// the outage) and comes back: the sink hears that nothing can be heard, then
// that it can again, and speech is heard without anybody switching anything.
TEST(Microphone, ADeviceThatGoesAwayIsOpenedAgainWhenItIsBack)
{
    const char* server = getenv("PULSE_SERVER");
    if (!server || strncmp(server, "unix:", 5) != 0)
        GTEST_SKIP() << "no recorded microphone (tools/fake-microphone)";
    std::string outage = "Z:" + std::string(server + 5);
    outage = outage.substr(0, outage.rfind('/')) + "/outage";
    std::replace(outage.begin(), outage.end(), '/', '\\');
    ASSERT_TRUE(RegisterSpeech());
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MicrophoneSink sink;
    ListeningService service;
    ASSERT_EQ(S_OK, service.Start(&sink, {{5, L"volume 5"}}));
    ASSERT_TRUE(WaitUntil([&] { return sink.utterances >= 1; }, 20000));

    FILE* f = fopen(outage.c_str(), "w");
    ASSERT_NE(nullptr, f) << outage;
    fputs("4", f);
    fclose(f);
    auto told = [&](DWORD kind) {
        return std::find(sink.interference.begin(), sink.interference.end(), kind) !=
               sink.interference.end();
    };
    EXPECT_TRUE(WaitUntil([&] { return told(VoiceInterferenceNoMicrophone); }, 15000));
    sink.utterances = 0;
    EXPECT_TRUE(WaitUntil([&] {
        return !sink.interference.empty() && sink.interference.back() == VoiceInterferenceNone;
    }, 30000));
    EXPECT_TRUE(WaitUntil([&] { return sink.utterances >= 1; }, 20000));

    service.Release();
    CoUninitialize();
}
