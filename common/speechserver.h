// The registration of the voice-command service, per user and in the classes
// root. The service's DllRegisterServer and DllUnregisterServer (regsvr32,
// the installer) and the uninstaller all go through here, and each touches
// only an entry that names its DLL: a service registered by somebody else stays.
#pragma once
#include <string>

// True when both name the same file: the same full path in the system's
// canonical form, case aside. A path that is not full names nothing.
bool SameServerPath(const std::wstring& a, const std::wstring& b);
// Registers dll per user, and in the classes root unless another server is
// registered there. 0, or the system's error code.
long WriteSpeechServer(const std::wstring& dll);
// Takes away the class's entries, per user and in the classes root, that name
// dll, without loading it: it may be damaged or gone already. 0, or the
// system's error code.
long DeleteSpeechServer(const std::wstring& dll);

// True when the per-user entry or the classes root names a service that is
// not a copy of Orvanta's own (told by its file name): that one is the user's.
bool AnotherSpeechServerRegistered();
// Takes away the entries that name a copy of Orvanta's own service, wherever
// it is: an earlier installation's registration gives way to a new one.
void UnregisterOrvantaSpeechServers();
// Calls the DLL's DllRegisterServer; true on success.
bool RegisterSpeechServer(const std::string& dll);
// DeleteSpeechServer for a path in the system's code page.
void UnregisterSpeechServer(const std::string& dll);
