// The installer's main window: the install folder, Browse, Go! and the progress bar.
#pragma once
#include <string>

#include "forms/forms.h"

// The type of the payload resources.
constexpr const char* PayloadType = "FILES";

// The folder is there afterwards, or this throws; only its last level is ever made.
void MakeFolder(const std::string& folder);

class TMainForm : public TForm {
public:
    HWND Path = nullptr;
    HWND Browse = nullptr;
    HWND Go = nullptr;
    HWND Progress = nullptr;

    void PathChange();
    void BrowseClick();
    void GoClick();
    // The installation procedure; throws, naming what failed, at the first failure.
    void Install(const std::string& folder);
    // Writes the first byteCount bytes of the payload resource to the file, or throws.
    void ExtractResource(const char* name, const std::string& path, DWORD byteCount);
    // Writes bytes to the file at path, replacing it only once they are all written; or throws.
    void WritePayload(const void* bytes, DWORD byteCount, const std::string& path);
    // Makes one shortcut, or throws.
    void CreateLink(const std::string& target, const std::string& link,
                    const std::string& iconPath, int iconIndex);
    // The speech service's files under folder + "Speech\", then its registration.
    void InstallSpeechFiles(const std::string& folder);
    void RegisterSpeech(const std::string& folder);

protected:
    void CreateControls() override;
    void FormCreate() override;
    void OnCommand(int id, int code, HWND control) override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

extern TMainForm MainForm;
