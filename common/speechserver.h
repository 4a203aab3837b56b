// The registration of the voice-command service, as the installer makes it
// and the uninstaller takes it away again.
#pragma once
#include <string>

// The DLL registered per user for the voice-command class; "" when none.
std::string UserSpeechServer();
// True when the per-user entry or the classes root names a service that is
// not a copy of Orvanta's own (told by its file name): that one is the user's.
bool AnotherSpeechServerRegistered();
// Calls the DLL's DllRegisterServer or DllUnregisterServer; true on success.
bool CallSpeechServer(const std::string& dll, const char* entry);
