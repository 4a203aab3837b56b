// The registration of the voice-command service, as the installer makes it
// and the uninstaller takes it away again.
#pragma once
#include <string>

// True when the per-user entry or the classes root names a service that is
// not a copy of Orvanta's own (told by its file name): that one is the user's.
bool AnotherSpeechServerRegistered();
// Calls the DLL's DllRegisterServer; true on success.
bool RegisterSpeechServer(const std::string& dll);
// Takes away the class's entries, per user and in the classes root, that name
// dll, without loading it: it may be damaged or gone already.
void UnregisterSpeechServer(const std::string& dll);
