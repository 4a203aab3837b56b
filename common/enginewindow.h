// How the other programs find and address the running engine.
#pragma once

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
