// What the listener shares with its decode and capture threads. Each holds a
// reference, so whichever ends last frees it.
#pragma once
#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "speech/jobs.h"
#include "speech/listener.h"

enum class Device { Closed, Open, Failed };

struct ListenState {
    JobQueue jobs;
    HANDLE captureEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // wanted changed, or stop

    std::mutex lock;  // guards everything below
    HWND window = nullptr;  // null once the listener is gone
    bool stop = false;
    bool captureWanted = false;
    std::wstring deviceName;     // the chosen capture device; "" the default one
    bool deviceChanged = false;  // chosen anew since the capture thread looked
    enum { Loading, Loaded, Failed } model = Loading;
    Device device = Device::Closed;
    ListenerStatus status;
    std::vector<Result> results;

    ~ListenState() { CloseHandle(captureEvent); }
    // Posts to the service window while there is one.
    void Post(UINT msg, WPARAM wParam = 0);
    // Sets the microphone's state and tells the window.
    void SetDevice(Device state, const wchar_t* text);
    bool Stopping();
};

// The microphone's thread.
void CaptureLoop(ListenState& state);
