// The microphone: buffers from the capture device go through the front end
// and the endpointer, and each utterance they cut out goes to the decode
// thread. A device that fails, goes away or stops delivering is closed and
// tried again until it is back.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>

#include "speech/hearing.h"
#include "speech/listenstate.h"

static const int CaptureBuffers = 8;
static const DWORD LevelInterval = 100;   // ms between VU meter reports
static const DWORD RetryInterval = 2000;  // ms before trying a missing microphone again
static const DWORD StallTimeout = 2000;   // ms without a full buffer: the device stopped

namespace {

struct Capture {
    HWAVEIN device = nullptr;
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // a buffer is full
    WAVEHDR headers[CaptureBuffers] = {};
    std::vector<int16_t> buffers[CaptureBuffers];
    int next = 0;

    ~Capture()
    {
        Close();
        CloseHandle(ready);
    }

    bool Open(UINT id)
    {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = 16000;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = 32000;
        if (!ready || waveInOpen(&device, id, &format, DWORD_PTR(ready), 0, CALLBACK_EVENT) !=
                          MMSYSERR_NOERROR) {
            device = nullptr;
            return false;
        }
        bool ok = true;
        for (int i = 0; i < CaptureBuffers && ok; i++) {
            buffers[i].assign(CaptureBufferSamples, 0);
            headers[i] = WAVEHDR{};
            headers[i].lpData = reinterpret_cast<LPSTR>(buffers[i].data());
            headers[i].dwBufferLength = CaptureBufferSamples * 2;
            ok = waveInPrepareHeader(device, &headers[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR &&
                 waveInAddBuffer(device, &headers[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
        }
        next = 0;
        if (!ok || waveInStart(device) != MMSYSERR_NOERROR) {
            Close();
            return false;
        }
        return true;
    }

    void Close()
    {
        if (!device)
            return;
        waveInReset(device);
        for (WAVEHDR& header : headers)
            if (header.dwFlags & WHDR_PREPARED)
                waveInUnprepareHeader(device, &header, sizeof(WAVEHDR));
        waveInClose(device);
        device = nullptr;
    }

    // Hands every full buffer, in the order they were given, to what hears
    // them and gives it back; false if the device refuses it.
    bool Drain(Hearing& hearing, std::vector<Utterance>& utterances, bool& got)
    {
        got = false;
        while (headers[next].dwFlags & WHDR_DONE) {
            WAVEHDR& header = headers[next];
            DWORD samples = std::min<DWORD>(header.dwBytesRecorded, header.dwBufferLength) / 2;
            hearing.Feed(buffers[next].data(), samples, utterances);
            header.dwFlags &= ~WHDR_DONE;
            header.dwBytesRecorded = 0;
            got = true;
            if (waveInAddBuffer(device, &header, sizeof(WAVEHDR)) != MMSYSERR_NOERROR)
                return false;
            next = (next + 1) % CaptureBuffers;
        }
        return true;
    }
};

// The device of this name, or WAVE_MAPPER if there is none.
static UINT FindDevice(const std::wstring& name)
{
    UINT count = waveInGetNumDevs();
    for (UINT id = 0; id < count && !name.empty(); id++) {
        WAVEINCAPSW caps{};
        if (waveInGetDevCapsW(id, &caps, sizeof(caps)) == MMSYSERR_NOERROR &&
            name == std::wstring(caps.szPname, wcsnlen(caps.szPname, MAXPNAMELEN)))
            return id;
    }
    return WAVE_MAPPER;
}

}  // namespace

std::vector<std::wstring> CaptureDevices()
{
    std::vector<std::wstring> names;
    UINT count = waveInGetNumDevs();
    for (UINT id = 0; id < count; id++) {
        WAVEINCAPSW caps{};
        if (waveInGetDevCapsW(id, &caps, sizeof(caps)) == MMSYSERR_NOERROR)
            names.emplace_back(caps.szPname, wcsnlen(caps.szPname, MAXPNAMELEN));
    }
    return names;
}

void CaptureLoop(ListenState& state)
{
    Capture capture;
    Hearing hearing;
    Device shown = Device::Closed;
    DWORD lastLevel = GetTickCount(), lastBuffer = 0, lastLook = 0;
    int lastLevelShown = -1;
    std::wstring chosen;    // the device asked for
    bool fallback = false;  // it is missing: the default one listens
    auto show = [&](Device device, const std::wstring& text) {
        shown = device;
        state.SetDevice(device, text.c_str());
    };
    while (true) {
        bool want, changed;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            if (state.stop)
                break;
            want = state.captureWanted;
            changed = state.deviceChanged;
            state.deviceChanged = false;
            chosen = state.deviceName;
        }
        // Another device chosen, or the missing one back: open it anew.
        if (capture.device &&
            (changed || (fallback && GetTickCount() - lastLook >= RetryInterval &&
                         FindDevice(chosen) != WAVE_MAPPER))) {
            capture.Close();
            shown = Device::Closed;
        }
        if (fallback && GetTickCount() - lastLook >= RetryInterval)
            lastLook = GetTickCount();
        if (!want) {
            capture.Close();
            if (shown != Device::Closed)
                show(Device::Closed, L"Closed (not listening)");
            WaitForSingleObject(state.captureEvent, INFINITE);
            continue;
        }
        if (!capture.device) {
            UINT id = FindDevice(chosen);
            fallback = !chosen.empty() && id == WAVE_MAPPER;
            lastLook = GetTickCount();
            if (!capture.Open(id)) {
                if (shown != Device::Failed)
                    show(Device::Failed, L"No microphone");
                WaitForSingleObject(state.captureEvent, RetryInterval);
                continue;
            }
            show(Device::Open, fallback ? L"Listening on the default device (\"" + chosen +
                                              L"\" is not there)"
                                        : std::wstring(L"Listening"));
            // A device of its own noise: the front end learns it anew.
            hearing = Hearing();
            lastBuffer = GetTickCount();
        }
        HANDLE events[] = {state.captureEvent, capture.ready};
        WaitForMultipleObjects(2, events, FALSE, 500);
        std::vector<Utterance> utterances;
        bool got = false;
        bool ok = capture.Drain(hearing, utterances, got);
        if (got)
            lastBuffer = GetTickCount();
        for (auto& utterance : utterances) {
            Job job;
            job.audio = std::move(utterance.audio);
            job.number = utterance.number;
            job.whole = utterance.whole;
            state.jobs.Push(std::move(job));
        }
        if (!ok || GetTickCount() - lastBuffer > StallTimeout) {
            // What was being said when the device went is lost with it.
            capture.Close();
            show(Device::Failed, L"Microphone lost");
            WaitForSingleObject(state.captureEvent, RetryInterval);
            continue;
        }
        // The meter is told of changes only: a quiet room costs no messages.
        if (GetTickCount() - lastLevel >= LevelInterval) {
            lastLevel = GetTickCount();
            int level = hearing.TakeLevel();
            if (level != lastLevelShown) {
                lastLevelShown = level;
                state.Post(WMAPP_LEVEL, WPARAM(level * 0xFFFF / 100));
            }
        }
    }
}
