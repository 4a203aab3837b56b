// The speech service: its files in the Speech folder of the installation and
// its registration as the user's voice-command service.
#include <stdexcept>
#include <vector>

#include <zlib.h>

#include "common/layout.h"
#include "common/speechserver.h"
#include "installer/main.h"
#include "speechfiles.h"

// The service's files are the resources numbered from here, in SpeechFiles' order.
constexpr int FirstSpeechPayload = 100;

// Makes each folder on the way from the install folder to the file.
static void MakeFoldersFor(const std::string& folder, const std::string& relative)
{
    for (size_t end = relative.find('\\'); end != std::string::npos;
         end = relative.find('\\', end + 1))
        MakeFolder(folder + relative.substr(0, end));
}

// A payload of the speech service: its size (4 bytes, little-endian), then
// the zlib stream of its bytes. Anything else is a damaged installer.
static std::vector<Bytef> Inflate(int id, const char* file)
{
    HRSRC info = FindResourceExA(nullptr, PayloadType, MAKEINTRESOURCEA(id),
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    HGLOBAL loaded = info ? LoadResource(nullptr, info) : nullptr;
    const Bytef* payload = loaded ? static_cast<const Bytef*>(LockResource(loaded)) : nullptr;
    DWORD size = info ? SizeofResource(nullptr, info) : 0;
    constexpr uLongf Largest = 64 << 20;  // no file of the service comes near it
    uLongf length = payload && size >= 4 ? payload[0] | payload[1] << 8 | payload[2] << 16 |
                                               uLongf(payload[3]) << 24
                                         : Largest + 1;
    std::vector<Bytef> bytes(length <= Largest ? length + 1 : 0);  // never empty for zlib
    uLongf inflated = length;
    if (length > Largest ||
        uncompress(bytes.data(), &inflated, payload + 4, size - 4) != Z_OK || inflated != length)
        throw std::runtime_error(std::string("This installer's copy of ") + file +
                                 " is damaged. Nothing more was installed.");
    bytes.resize(length);
    return bytes;
}

void TMainForm::InstallSpeechFiles(const std::string& folder)
{
    int id = FirstSpeechPayload;
    for (const char* file : SpeechFiles) {
        std::string relative = std::string(SpeechFolder) + file;
        MakeFoldersFor(folder, relative);
        std::vector<Bytef> bytes = Inflate(id++, file);
        WritePayload(bytes.data(), DWORD(bytes.size()), folder + relative);
    }
}

// A service registered by somebody else stays the user's choice; an earlier
// installation's copy of Orvanta's own gives way to this one.
void TMainForm::RegisterSpeech(const std::string& folder)
{
    if (AnotherSpeechServerRegistered())
        return;
    UnregisterOrvantaSpeechServers();
    std::string server = folder + SpeechServerFile;
    if (!RegisterSpeechServer(server))
        throw std::runtime_error("Can't register the speech service " + server + ".\n"
                                 "Everything else is installed; Orvanta will hear nothing "
                                 "until the service is registered (install again).");
}
