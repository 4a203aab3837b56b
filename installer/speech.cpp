// The speech service: its files in the Speech folder of the installation and
// its registration as the user's voice-command service.
#include <stdexcept>

#include "common/layout.h"
#include "common/speechserver.h"
#include "installer/main.h"
#include "speechfiles.h"

static const char* const PayloadType = "FILES";
// The service's files are the resources numbered from here, in SpeechFiles' order.
constexpr int FirstSpeechPayload = 100;

// Makes each folder on the way from the install folder to the file.
static void MakeFoldersFor(const std::string& folder, const std::string& relative)
{
    for (size_t end = relative.find('\\'); end != std::string::npos;
         end = relative.find('\\', end + 1)) {
        std::string path = folder + relative.substr(0, end);
        if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            throw std::runtime_error("Can't create the folder " + path + ".");
    }
}

void TMainForm::InstallSpeechFiles(const std::string& folder)
{
    int id = FirstSpeechPayload;
    for (const char* file : SpeechFiles) {
        std::string relative = std::string(SpeechFolder) + file;
        MakeFoldersFor(folder, relative);
        LPCSTR name = MAKEINTRESOURCEA(id++);
        HRSRC info = FindResourceExA(nullptr, PayloadType, name,
                                     MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
        ExtractResource(name, folder + relative, info ? SizeofResource(nullptr, info) : 0);
    }
}

// A service registered by somebody else stays the user's choice.
void TMainForm::RegisterSpeech(const std::string& folder)
{
    if (AnotherSpeechServerRegistered())
        return;
    std::string server = folder + SpeechServerFile;
    if (!CallSpeechServer(server, "DllRegisterServer"))
        throw std::runtime_error("Can't register the speech service " + server + ".");
}
