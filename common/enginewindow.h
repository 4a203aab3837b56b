// How the other programs find and address the running engine.
#pragma once
#include <windows.h>

#include <string>

// The indicator window's title, once the engine is initialised.
constexpr const char* EngineTitle = "Orvanta";
// A window property only the engine's indicator carries: other windows,
// message boxes among them, may have the same title.
constexpr const char* EngineWindowProperty = "OrvantaEngine";
// The close request: WM_NOTIFY with wParam and lParam 256, or this registered
// message with the same parameters (WM_NOTIFY is not carried between
// processes everywhere).
constexpr const char* CloseRequestMessage = "OrvantaCloseRequest";
constexpr unsigned CloseRequestParam = 256;

// The mutex an engine holds from its start to its end: one engine per user.
std::string EngineMutexName();
// The running engine's indicator, told apart from any other window with its
// title; nullptr when there is none.
HWND FindEngine();
// Asks the engine to close and waits, bounded, until its process has ended;
// true when it has.
bool CloseEngine(HWND engine);
// Closes this user's running engine, if there is one; true when no engine
// runs afterwards. One without its indicator (still starting, or showing an
// error) cannot be asked, and counts as not closed.
bool CloseRunningEngine();
