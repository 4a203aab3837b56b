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
#include <cstdlib>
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
    IVoiceCmdW* voice = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_VoiceCmd, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IVoiceCmdW, reinterpret_cast<void**>(&voice)));
    IVoiceCmdAttributesW* attributes = nullptr;
    voice->QueryInterface(IID_IVoiceCmdAttributesW, reinterpret_cast<void**>(&attributes));
    MicrophoneSink sink;
    voice->Register(nullptr, &sink, IID_IVoiceCmdNotifyW, 1, nullptr);
    VoiceMenuName name{};
    wcscpy(name.application, L"Orvanta");
    wcscpy(name.state, L"Main");
    IVoiceCmdMenuW* menu = nullptr;
    ASSERT_EQ(S_OK, voice->MenuCreate(&name, nullptr, 1, &menu));
    AddCommand(menu, 5, L"volume 5");
    AddCommand(menu, 6, L"close window");
    attributes->EnabledSet(1);
    attributes->AwakeStateSet(1);
    menu->Activate(nullptr, 0);

    // The recording comes round every three seconds or so.
    EXPECT_TRUE(WaitUntil([&] { return sink.utterances >= 2; }, 20000));
    EXPECT_GT(sink.levels, 0);
    EXPECT_GT(sink.loudest, 0);

    // Asleep, the device is closed: nothing more is heard.
    attributes->AwakeStateSet(0);
    WaitUntil([] { return false; }, 500);
    sink.utterances = 0;
    sink.levels = 0;
    WaitUntil([] { return false; }, 8000);
    EXPECT_EQ(0, sink.utterances);
    EXPECT_EQ(0, sink.levels);

    menu->Release();
    attributes->Release();
    voice->Release();
    CoUninitialize();
}
