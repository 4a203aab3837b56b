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
#include "speech/utterance.h"
#include "speech/voicecmd.h"
#include "speech/wav.h"
#include "winetest.h"

using Events = std::vector<std::string>;

class ListeningSink final : public TestSink {
public:
    Events events;
    std::wstring recognized;
    DWORD confidence = 0;
    std::vector<DWORD> interference;  // apart: it may come at any time

    HRESULT STDMETHODCALLTYPE Interference(DWORD kind) override
    {
        interference.push_back(kind);
        return S_OK;
    }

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
        AddCommand(menu, 5, L"show \u65e5\u672c");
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
        {"volume-five-24bit-96k.wav", "heard: volume 5\r\n", "recognize 2", L"volume 5"},
        {"volume-five-float.wav", "heard: volume 5\r\n", "recognize 2", L"volume 5"},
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

// Words after a short pause inside one utterance are heard on their own too:
// a command after a word of hesitation, and each of a command said twice.
TEST_F(ListeningTest, ACommandAfterAShortPauseIsHeard)
{
    struct Case {
        const char* file;
        Events events;
    } cases[] = {
        {"well-switch-to-browser.wav", {"begin", "recognize 3", "end"}},
        {"volume-five-twice.wav", {"begin", "recognize 2", "end", "begin", "recognize 2", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        sink->events.clear();
        EXPECT_EQ(0, SayRecording(c.file));
        EXPECT_EQ(c.events, sink->events);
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
    // The words before the pause at its end and the whole utterance may be
    // heard with confidences apart: whatever runs reaches the threshold, and
    // over the highest nothing runs.
    int said = 0;
    DWORD threshold = confidence + 1;
    for (; said == 0 && threshold <= MaxConfidence; threshold++) {
        attributes->ThresholdSet(threshold);
        said = SayRecording("volume-five-8k.wav");
        if (said == 0)
            EXPECT_GE(sink->confidence, threshold);
    }
    EXPECT_TRUE(said == 1 || threshold > MaxConfidence);
}

TEST_F(ListeningTest, RefusedFilesSendNothing)
{
    for (const char* file : {"truncated.wav", "a-law.wav", "slow-rate.wav", "text.wav",
                             "missing.wav"}) {
        SCOPED_TRACE(file);
        std::string output;
        EXPECT_EQ(2, SayRecording(file, &output));
        EXPECT_EQ("", output);  // the reason goes to the error stream
    }
    EXPECT_TRUE(sink->events.empty());
}

// This Wine has no capture device: recognition on means deaf, and the sink is
// told so until recognition is off.
TEST_F(ListeningTest, NoMicrophoneIsToldAsInterferenceUntilAsleep)
{
    auto last = [&] { return sink->interference.empty() ? ~0u : sink->interference.back(); };
    EXPECT_TRUE(WaitUntil([&] { return last() == VoiceInterferenceNoMicrophone; }, 10000));
    attributes->AwakeStateSet(0);
    EXPECT_TRUE(WaitUntil([&] { return last() == VoiceInterferenceNone; }, 10000));
    sink->interference.clear();
    attributes->AwakeStateSet(1);
    EXPECT_TRUE(WaitUntil([&] { return last() == VoiceInterferenceNoMicrophone; }, 10000));
}

// A reply window for recordings sent by hand, as the say tool's.
struct AnswerWindow {
    static std::vector<RecordingAnswer> answers;
    static std::wstring phrase;
    HWND window;

    AnswerWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ListeningTestAnswer";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 wc.hInstance, nullptr);
        answers.clear();
    }
    ~AnswerWindow() { DestroyWindow(window); }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        auto cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (msg != WM_COPYDATA || cds->dwData != RecordingTag || cds->cbData < sizeof(RecordingAnswer))
            return DefWindowProcW(hwnd, msg, wParam, lParam);
        RecordingAnswer answer;
        memcpy(&answer, cds->lpData, sizeof(answer));
        answers.push_back(answer);
        phrase.assign(reinterpret_cast<const wchar_t*>(static_cast<const BYTE*>(cds->lpData) +
                                                       sizeof(answer)),
                      (cds->cbData - sizeof(answer)) / sizeof(wchar_t));
        return TRUE;
    }
};
std::vector<RecordingAnswer> AnswerWindow::answers;
std::wstring AnswerWindow::phrase;

// A recording is taken at once and decoded on the service's own thread: the
// window that received it is free again before anything is heard, and the
// answer follows with the true outcome.
TEST_F(ListeningTest, RecordingsAreDecodedOffTheWindowThread)
{
    std::vector<uint8_t> bytes;
    std::vector<int16_t> audio;
    std::string error;
    std::wstring path = RecordingPath("volume-five.wav");
    ASSERT_TRUE(ReadFileBytes(std::string(path.begin(), path.end()).c_str(), bytes));
    ASSERT_TRUE(ReadWave(bytes.data(), bytes.size(), audio, error)) << error;
    AnswerWindow reply;
    std::vector<BYTE> message(sizeof(RecordingHeader) + audio.size() * 2);
    RecordingHeader header{HandleToULong(reply.window)};
    memcpy(message.data(), &header, sizeof(header));
    memcpy(message.data() + sizeof(header), audio.data(), audio.size() * 2);
    HWND listener = FindWindowExW(HWND_MESSAGE, nullptr, ListenerClass, nullptr);
    ASSERT_NE(nullptr, listener);
    LRESULT queued = 0;
    bool sent = false;
    std::thread sender([&] {
        COPYDATASTRUCT cds{RecordingTag, DWORD(message.size()), message.data()};
        queued = SendMessageW(listener, WM_COPYDATA, 0, LPARAM(&cds));
        sent = true;
    });
    // Only sent messages: what the decode thread posts stays queued.
    while (!sent) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    sender.join();
    EXPECT_TRUE(queued == RecordingQueued || queued == RecordingLoading) << queued;
    EXPECT_TRUE(sink->events.empty());
    ASSERT_TRUE(WaitUntil([] { return !AnswerWindow::answers.empty(); }, 20000));
    EXPECT_EQ(1u, AnswerWindow::answers[0].fired);
    EXPECT_EQ(1u, AnswerWindow::answers[0].heard);
    EXPECT_EQ(L"volume 5", AnswerWindow::phrase);
    EXPECT_EQ((Events{"begin", "recognize 2", "end"}), sink->events);
}

// Let go while its model is still loading, the service ends at once, and a
// new one after it hears as before.
TEST_F(ListeningTest, ReleasedWhileLoadingAndMadeAgain)
{
    menu->Release();
    menu = nullptr;
    attributes->Release();
    attributes = nullptr;
    voice->Release();
    voice = nullptr;
    IVoiceCmdW* quick = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_VoiceCmd, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IVoiceCmdW, reinterpret_cast<void**>(&quick)));
    quick->Release();  // the model is loading now
    CoFreeUnusedLibraries();
    SetUp();
    EXPECT_EQ(0, SayRecording("volume-five.wav"));
}

// A sink that lets go of the service while it is told of a command, as an
// engine does that ends on one: it is still told to the end, and the service
// goes once the telling is over.
class ReleasingSink final : public TestSink {
public:
    std::vector<IUnknown*> held;
    Events events;

    HRESULT STDMETHODCALLTYPE CommandRecognize(DWORD, const wchar_t*, DWORD,
                                               const VoiceMenuName*) override
    {
        for (IUnknown* object : held)
            object->Release();
        held.clear();
        events.push_back("recognize");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UtteranceEnd() override
    {
        events.push_back("end");
        return S_OK;
    }

protected:
    void Released() override {}  // lives on the stack
};

TEST_F(ListeningTest, ASinkThatLetsGoWhileToldIsToldToTheEnd)
{
    ReleasingSink releasing;
    ASSERT_EQ(S_OK, voice->Register(nullptr, &releasing, IID_IVoiceCmdNotifyW, 1, nullptr));
    releasing.held = {menu, attributes, voice};
    menu = nullptr;
    attributes = nullptr;
    voice = nullptr;
    std::string output;
    EXPECT_EQ(0, SayRecording("volume-five.wav", &output));
    EXPECT_EQ("heard: volume 5\r\n", output);
    EXPECT_EQ((Events{"recognize", "end"}), releasing.events);
    // Heard or not, nothing of the service may outlive the sink on this stack.
    for (IUnknown* object : releasing.held)
        object->Release();
    releasing.held.clear();
    EXPECT_TRUE(WaitUntil([] {
        return !FindWindowExW(HWND_MESSAGE, nullptr, ListenerClass, nullptr);
    }, 5000));
}

TEST_F(ListeningTest, ParametersDialogShowsWhatWasHeardAndWhatCannotBe)
{
    ASSERT_EQ(0, SayRecording("volume-five.wav"));
    ASSERT_EQ(1, Say(L"volume 5", 10));
    std::wstring last, microphone, model;
    std::vector<std::wstring> sounded, unheard, history;
    ASSERT_TRUE(InspectParametersDialog(voice, L"Listening Parameters", [&](HWND dialog) {
        last = ItemText(dialog, IDC_LAST_HEARD);
        microphone = ItemText(dialog, IDC_MICROPHONE);
        model = ItemText(dialog, IDC_MODEL);
        sounded = ListItems(dialog, IDC_SOUNDED);
        unheard = ListItems(dialog, IDC_UNHEARD);
        history = ListItems(dialog, IDC_HISTORY);
    }));
    EXPECT_EQ(L"volume 5 (confidence 10)", last);
    // Newest first: the typed phrase below the threshold, then the recording.
    ASSERT_EQ(2u, history.size());
    EXPECT_NE(std::wstring::npos, history[0].find(L"  volume 5  (10)  below the threshold"))
        << history[0];
    EXPECT_NE(std::wstring::npos, history[1].find(L"  volume 5  (")) << history[1];
    EXPECT_NE(std::wstring::npos, history[1].find(L")  ran")) << history[1];
    EXPECT_EQ(L"Loaded", model);
    // This Wine has no capture device.
    EXPECT_EQ(L"No microphone", microphone);
    // A word the dictionary lacks is said by its letters; one with none to
    // sound out keeps its phrase from being heard.
    EXPECT_EQ(std::vector<std::wstring>{L"gzrxqvt: said JH IY Z IY AA R EH K S K Y UW V IY T IY"},
              sounded);
    EXPECT_EQ(std::vector<std::wstring>{L"show \u65e5\u672c: \u65e5\u672c"}, unheard);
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
    auto sink = new ListeningSink;
    sink->AddRef();
    ListeningService service;
    ASSERT_EQ(S_OK, service.Start(sink, {{2, L"volume 5"}}));

    EXPECT_EQ(0, Say(L"volume 5"));
    std::string output;
    EXPECT_EQ(1, SayRecording("volume-five.wav", &output));
    EXPECT_EQ("not heard\r\n", output);

    std::wstring model;
    ASSERT_TRUE(InspectParametersDialog(service.voice, L"No Model Parameters", [&](HWND dialog) {
        model = ItemText(dialog, IDC_MODEL);
    }));
    EXPECT_EQ(0u, model.find(L"cannot read the dictionary ")) << model;
    EXPECT_TRUE(WaitUntil([&] {
        return !sink->interference.empty() && sink->interference.back() == VoiceInterferenceNoModel;
    }, 5000));

    service.Release();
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
