// The speech service hearing recorded utterances (espeak-ng recordings made by
// tools/make-recordings before the test) through say --wav: the same
// endpointing, decoding and verification as the microphone's.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "enginerun.h"
#include "journey.h"
#include "speech.h"
#include "speech/resource.h"
#include "speech/voicecmd.h"
#include "winetest.h"

using Events = std::vector<std::string>;

class ListeningSink final : public TestSink {
public:
    Events events;
    std::wstring recognized;
    DWORD confidence = 0;

    HRESULT STDMETHODCALLTYPE CommandRecognize(DWORD identifier, const wchar_t* phrase,
                                               DWORD confidence_, const VoiceMenuName*) override
    {
        recognized = phrase ? phrase : L"";
        confidence = confidence_;
        return Note("recognize " + std::to_string(identifier));
    }
    HRESULT STDMETHODCALLTYPE CommandOther(const VoiceMenuName*, const wchar_t*) override
    {
        return Note("other");
    }
    HRESULT STDMETHODCALLTYPE UtteranceBegin() override { return Note("begin"); }
    HRESULT STDMETHODCALLTYPE UtteranceEnd() override { return Note("end"); }

private:
    HRESULT Note(const std::string& event)
    {
        events.push_back(event);
        return S_OK;
    }
};

// The engine's set-up: one menu of phrases, active, enabled and awake.
class ListeningTest : public testing::Test {
protected:
    IVoiceCmdW* voice = nullptr;
    IVoiceCmdAttributesW* attributes = nullptr;
    IVoiceCmdMenuW* menu = nullptr;
    ListeningSink* sink = nullptr;

    static void SetUpTestSuite() { ASSERT_TRUE(RegisterSpeech()); }

    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_VoiceCmd, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IVoiceCmdW, reinterpret_cast<void**>(&voice)));
        voice->QueryInterface(IID_IVoiceCmdAttributesW, reinterpret_cast<void**>(&attributes));
        sink = new ListeningSink;
        sink->AddRef();
        voice->Register(nullptr, sink, IID_IVoiceCmdNotifyW, 1, nullptr);
        VoiceMenuName name{};
        wcscpy(name.application, L"Orvanta");
        wcscpy(name.state, L"Main");
        ASSERT_EQ(S_OK, voice->MenuCreate(&name, nullptr, 1, &menu));
        AddCommand(menu, 1, L"Open my documents");
        AddCommand(menu, 2, L"volume 5");
        AddCommand(menu, 3, L"switch to browser");
        AddCommand(menu, 4, L"play gzrxqvt now");
        attributes->EnabledSet(1);
        attributes->AwakeStateSet(1);
        menu->Activate(nullptr, 0);
        sink->events.clear();
    }

    void TearDown() override
    {
        if (menu)
            menu->Release();
        if (attributes)
            attributes->Release();
        if (voice)
            voice->Release();
        if (sink)
            sink->Release();
        CoUninitialize();
    }
};

TEST_F(ListeningTest, RecordingsOfThePhrasesAreHeard)
{
    struct Case {
        const char* file;
        const char* output;
        const char* event;
        const wchar_t* phrase;
    } cases[] = {
        {"volume-five.wav", "heard: volume 5\r\n", "recognize 2", L"volume 5"},
        {"volume-five-48k-stereo.wav", "heard: volume 5\r\n", "recognize 2", L"volume 5"},
        {"open-my-documents.wav", "heard: Open my documents\r\n", "recognize 1",
         L"Open my documents"},
        {"switch-to-browser.wav", "heard: switch to browser\r\n", "recognize 3",
         L"switch to browser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        sink->events.clear();
        std::string output;
        EXPECT_EQ(0, SayRecording(c.file, &output));
        EXPECT_EQ(c.output, output);
        EXPECT_EQ((Events{"begin", c.event, "end"}), sink->events);
        EXPECT_EQ(c.phrase, sink->recognized);
    }
}

TEST_F(ListeningTest, OtherSpeechIsNotHeard)
{
    std::string output;
    EXPECT_EQ(1, SayRecording("coffee.wav", &output));
    EXPECT_EQ("not heard\r\n", output);
    EXPECT_EQ((Events{"begin", "other", "end"}), sink->events);
    // A phrase of no active menu is other speech too.
    EXPECT_EQ(1, SayRecording("write-greeting.wav", &output));
}

TEST_F(ListeningTest, DeactivatedMenuAndSleepingServiceHearNothing)
{
    menu->Deactivate();
    EXPECT_EQ(1, SayRecording("volume-five.wav"));
    menu->Activate(nullptr, 0);
    attributes->AwakeStateSet(0);
    sink->events.clear();
    EXPECT_EQ(1, SayRecording("volume-five.wav"));
    EXPECT_TRUE(sink->events.empty());
    attributes->AwakeStateSet(1);
    EXPECT_EQ(0, SayRecording("volume-five.wav"));
}

TEST_F(ListeningTest, TheThresholdIsComparedWithTheConfidence)
{
    attributes->ThresholdSet(0);
    ASSERT_EQ(0, SayRecording("volume-five-8k.wav"));
    DWORD confidence = sink->confidence;
    EXPECT_GE(confidence, 50u);  // the default threshold
    attributes->ThresholdSet(confidence);
    EXPECT_EQ(0, SayRecording("volume-five-8k.wav"));
    EXPECT_EQ(confidence, sink->confidence);  // heard the same way again
    if (confidence < 100) {
        attributes->ThresholdSet(confidence + 1);
        EXPECT_EQ(1, SayRecording("volume-five-8k.wav"));
    }
}

TEST_F(ListeningTest, RefusedFilesSendNothing)
{
    for (const char* file : {"truncated.wav", "eight-bit.wav", "odd-rate.wav", "text.wav",
                             "missing.wav"}) {
        SCOPED_TRACE(file);
        std::string output;
        EXPECT_EQ(2, SayRecording(file, &output));
        EXPECT_EQ("", output);  // the reason goes to the error stream
    }
    EXPECT_TRUE(sink->events.empty());
}

static std::wstring ItemText(HWND dialog, int id)
{
    wchar_t text[256] = L"";
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

static std::vector<std::wstring> ListItems(HWND dialog, int id)
{
    std::vector<std::wstring> items;
    HWND list = GetDlgItem(dialog, id);
    LRESULT count = list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < count; i++) {
        wchar_t item[256] = L"";
        if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < 256)
            SendMessageW(list, LB_GETTEXT, i, LPARAM(item));
        items.push_back(item);
    }
    return items;
}

TEST_F(ListeningTest, ParametersDialogShowsWhatWasHeardAndWhatCannotBe)
{
    ASSERT_EQ(0, SayRecording("volume-five.wav"));
    IVoiceCmdDialogsW* dialogs = nullptr;
    ASSERT_EQ(S_OK, voice->QueryInterface(IID_IVoiceCmdDialogsW,
                                          reinterpret_cast<void**>(&dialogs)));
    std::wstring last, microphone, model;
    std::vector<std::wstring> unheard;
    std::thread inspector([&] {
        HWND dialog = nullptr;
        DWORD start = GetTickCount();
        while (!(dialog = FindWindowW(L"#32770", L"Listening Parameters")) &&
               GetTickCount() - start < 10000)
            Sleep(50);
        if (!dialog)
            return;
        Sleep(200);
        last = ItemText(dialog, IDC_LAST_HEARD);
        microphone = ItemText(dialog, IDC_MICROPHONE);
        model = ItemText(dialog, IDC_MODEL);
        unheard = ListItems(dialog, IDC_UNHEARD);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    dialogs->GeneralDlg(nullptr, L"Listening Parameters");
    inspector.join();
    dialogs->Release();
    EXPECT_EQ(0u, last.find(L"volume 5 (confidence ")) << last;
    EXPECT_EQ(L"Loaded", model);
    // This Wine has no capture device.
    EXPECT_EQ(L"No microphone", microphone);
    EXPECT_EQ(std::vector<std::wstring>{L"play gzrxqvt now: gzrxqvt"}, unheard);
}

// A copy of the service without its model folder: typed phrases still work,
// recordings are not heard, and the parameters dialog says why.
TEST(ListeningWithoutModel, TypedPhrasesStillWorkAndTheDialogSaysWhy)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "orv-speech-no-model\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((BinDir() + "OrvSpeech.dll").c_str(), (folder + "OrvSpeech.dll").c_str(),
                          FALSE));
    // A registration takes no entry that names another file: the built
    // service's goes first.
    ASSERT_TRUE(UnregisterSpeech());
    ASSERT_EQ(0, Start("regsvr32 /s \"" + folder + "OrvSpeech.dll\"").Wait(30000));
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IVoiceCmdW* voice = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_VoiceCmd, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IVoiceCmdW, reinterpret_cast<void**>(&voice)));
    IVoiceCmdAttributesW* attributes = nullptr;
    voice->QueryInterface(IID_IVoiceCmdAttributesW, reinterpret_cast<void**>(&attributes));
    auto sink = new ListeningSink;
    sink->AddRef();
    voice->Register(nullptr, sink, IID_IVoiceCmdNotifyW, 1, nullptr);
    VoiceMenuName name{};
    wcscpy(name.application, L"Orvanta");
    wcscpy(name.state, L"Main");
    IVoiceCmdMenuW* menu = nullptr;
    voice->MenuCreate(&name, nullptr, 1, &menu);
    AddCommand(menu, 2, L"volume 5");
    attributes->EnabledSet(1);
    attributes->AwakeStateSet(1);
    menu->Activate(nullptr, 0);

    EXPECT_EQ(0, Say(L"volume 5"));
    std::string output;
    EXPECT_EQ(1, SayRecording("volume-five.wav", &output));
    EXPECT_EQ("not heard\r\n", output);

    IVoiceCmdDialogsW* dialogs = nullptr;
    voice->QueryInterface(IID_IVoiceCmdDialogsW, reinterpret_cast<void**>(&dialogs));
    std::wstring model;
    std::thread inspector([&] {
        HWND dialog = nullptr;
        DWORD start = GetTickCount();
        while (!(dialog = FindWindowW(L"#32770", L"No Model Parameters")) &&
               GetTickCount() - start < 10000)
            Sleep(50);
        if (!dialog)
            return;
        Sleep(200);
        model = ItemText(dialog, IDC_MODEL);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    dialogs->GeneralDlg(nullptr, L"No Model Parameters");
    inspector.join();
    EXPECT_EQ(0u, model.find(L"cannot read the dictionary ")) << model;

    dialogs->Release();
    menu->Release();
    attributes->Release();
    voice->Release();
    sink->Release();
    CoUninitialize();
    // The built service again, for the tests after.
    EXPECT_EQ(0, Start("regsvr32 /s /u \"" + folder + "OrvSpeech.dll\"").Wait(30000));
    EXPECT_TRUE(RegisterSpeech());
}

// The whole way: the engine started with a store of phrases registers them,
// a recording of one is played, and its script types into notepad.
class EngineListening : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RegisterSpeech()); }
    void SetUp() override { ClearSystemRegistry(); }
    void TearDown() override
    {
        if (indicator && engine.Running()) {
            SendCloseRequest(indicator);
            engine.Wait(10000);
        }
        ClearSystemRegistry();
    }

    Process engine;
    HWND indicator = nullptr;
};

TEST_F(EngineListening, RecordedPhraseTypesIntoNotepad)
{
    WriteCommands({MakeCommand("volume 5", TextCode("Volume five!")),
                   MakeCommand("switch to browser", TextCode("browser"), false),
                   MakeCommand("open my documents", TextCode("documents"))});
    engine = StartEngine();
    indicator = WaitForIndicator();
    ASSERT_NE(indicator, nullptr);
    Notepad notepad;
    ASSERT_TRUE(notepad.Open());
    std::string output;
    EXPECT_EQ(0, SayRecording("volume-five.wav", &output)) << output;
    EXPECT_EQ("heard: volume 5\r\n", output);
    EXPECT_EQ(notepad.WaitForText("Volume five!", 10000), "Volume five!");
    // A disabled command is not listened for.
    EXPECT_EQ(1, SayRecording("switch-to-browser.wav", &output));
    EXPECT_EQ(notepad.WaitForText("Volume five!", 1000), "Volume five!");
}
