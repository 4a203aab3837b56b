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
#include <thread>
#include <vector>

#include "speech.h"
#include "speech/resource.h"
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

// The chosen microphone is missing: the default one listens, the parameters
// dialog says so and lists the choice with the devices there are; choosing
// "Default device" there keeps that choice for the user.
TEST(Microphone, AMissingChosenDeviceFallsBackToTheDefaultOne)
{
    if (!getenv("PULSE_SERVER"))
        GTEST_SKIP() << "no recorded microphone (tools/fake-microphone)";
    ASSERT_TRUE(RegisterSpeech());
    const wchar_t Key[] = L"Software\\Quillmoor\\Orvanta\\Speech";
    const wchar_t Missing[] = L"Headset that is not there";
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Key, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    RegSetValueExW(key, L"Microphone", 0, REG_SZ, reinterpret_cast<const BYTE*>(Missing),
                   DWORD(sizeof(Missing)));
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MicrophoneSink sink;
    ListeningService service;
    ASSERT_EQ(S_OK, service.Start(&sink, {{5, L"volume 5"}}));
    EXPECT_TRUE(WaitUntil([&] { return sink.utterances >= 1; }, 20000));

    std::wstring microphone, selected;
    std::vector<std::wstring> devices;
    ASSERT_TRUE(InspectParametersDialog(service.voice, L"Microphone Parameters", [&](HWND dialog) {
        microphone = ItemText(dialog, IDC_MICROPHONE);
        HWND combo = GetDlgItem(dialog, IDC_DEVICE);
        for (LRESULT i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); i++) {
            wchar_t item[256] = L"";
            if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 256)
                SendMessageW(combo, CB_GETLBTEXT, i, LPARAM(item));
            devices.push_back(item);
        }
        LRESULT current = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        selected = current >= 0 && size_t(current) < devices.size() ? devices[current] : L"";
        // The user picks the default device.
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_DEVICE, CBN_SELCHANGE), LPARAM(combo));
    }));
    EXPECT_EQ(L"Listening on the default device (\"Headset that is not there\" is not there)",
              microphone);
    ASSERT_GE(devices.size(), 3u);  // the default, at least one device, the missing choice
    EXPECT_EQ(L"Default device", devices.front());
    EXPECT_EQ(Missing, devices.back());
    EXPECT_EQ(Missing, selected);

    wchar_t kept[64] = L"?";
    DWORD size = sizeof(kept) - sizeof(wchar_t), type = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Microphone", nullptr, &type,
                                              reinterpret_cast<BYTE*>(kept), &size));
    EXPECT_EQ(DWORD(REG_SZ), type);
    EXPECT_EQ(std::wstring(L""), kept);
    RegCloseKey(key);
    service.Release();
    CoUninitialize();
    RegDeleteKeyW(HKEY_CURRENT_USER, Key);
}
