// The service's two dialogs: its parameters and what it listens for, and a
// training dialog that has nothing to train. The parameters follow the
// service while the dialog is open.
#include "speech/resource.h"
#include "speech/service.h"

#include <mmsystem.h>

#include <algorithm>

static const UINT_PTR RefreshTimer = 1;
static const UINT RefreshInterval = 500;  // ms

static void SetTitle(HWND dialog, LPARAM title)
{
    if (title)
        SetWindowTextW(dialog, reinterpret_cast<const wchar_t*>(title));
}

// Sets a control's text only when it changed, so nothing flickers.
static void SetText(HWND dialog, int id, const std::wstring& text)
{
    wchar_t old[512] = L"";
    GetDlgItemTextW(dialog, id, old, 512);
    if (text != old)
        SetDlgItemTextW(dialog, id, text.c_str());
}

// Fills a list box with lines, keeping it as it is when they are the same.
static void SetLines(HWND dialog, int id, const std::vector<std::wstring>& lines)
{
    HWND list = GetDlgItem(dialog, id);
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    bool same = count == LRESULT(lines.size());
    for (size_t i = 0; same && i < lines.size(); i++) {
        LRESULT length = SendMessageW(list, LB_GETTEXTLEN, i, 0);
        std::wstring item(length > 0 ? size_t(length) : 0, L'\0');
        if (length > 0)
            SendMessageW(list, LB_GETTEXT, i, LPARAM(&item[0]));
        same = item == lines[i];
    }
    if (same)
        return;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& line : lines)
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(line.c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

static const wchar_t DefaultDevice[] = L"Default device";

// The capture devices to choose from, "Default device" first; the chosen one
// stays listed while it is not there.
static void ListDevices(HWND dialog, const std::wstring& chosen)
{
    std::vector<std::wstring> names{DefaultDevice};
    for (const std::wstring& name : CaptureDevices())
        names.push_back(name);
    if (!chosen.empty() && std::find(names.begin() + 1, names.end(), chosen) == names.end())
        names.push_back(chosen);
    HWND combo = GetDlgItem(dialog, IDC_DEVICE);
    LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    bool same = count == LRESULT(names.size());
    for (size_t i = 0; same && i < names.size(); i++) {
        wchar_t item[MAXPNAMELEN + 64] = L"";
        if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < LRESULT(MAXPNAMELEN + 64))
            SendMessageW(combo, CB_GETLBTEXT, i, LPARAM(item));
        same = names[i] == item;
    }
    if (!same) {
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (const std::wstring& name : names)
            SendMessageW(combo, CB_ADDSTRING, 0, LPARAM(name.c_str()));
    }
    size_t selected = chosen.empty() ? 0 : size_t(std::find(names.begin() + 1, names.end(), chosen) - names.begin());
    if (SendMessageW(combo, CB_GETCURSEL, 0, 0) != LRESULT(selected))
        SendMessageW(combo, CB_SETCURSEL, selected, 0);
}

static void DeviceChosen(HWND dialog, VoiceCmd* voice)
{
    HWND combo = GetDlgItem(dialog, IDC_DEVICE);
    LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return;
    wchar_t name[MAXPNAMELEN + 64] = L"";
    if (index > 0 && SendMessageW(combo, CB_GETLBTEXTLEN, index, 0) < LRESULT(MAXPNAMELEN + 64))
        SendMessageW(combo, CB_GETLBTEXT, index, LPARAM(name));
    voice->ChooseMicrophone(name);
}

static void Refresh(HWND dialog, VoiceCmd* voice)
{
    ServiceView view = voice->View();
    ListDevices(dialog, view.microphone);
    SetText(dialog, IDC_THRESHOLD, std::to_wstring(view.threshold));
    SetText(dialog, IDC_ENABLED, view.enabled ? L"Yes" : L"No");
    SetText(dialog, IDC_AWAKE, view.awake ? L"Yes" : L"No");
    SetText(dialog, IDC_MICROPHONE, view.listening.microphone);
    SetText(dialog, IDC_MODEL, view.listening.model.empty() ? L"Loaded" : view.listening.model);
    std::wstring last = L"Nothing yet";
    if (!view.history.empty())
        last = view.history[0].phrase + L" (confidence " +
               std::to_wstring(view.history[0].confidence) + L")";
    SetText(dialog, IDC_LAST_HEARD, last);
    std::vector<std::wstring> history;
    for (const HistoryEntry& entry : view.history)
        history.push_back(History::Line(entry));
    SetLines(dialog, IDC_HISTORY, history);
    SetLines(dialog, IDC_SOUNDED, view.listening.sounded);
    SetLines(dialog, IDC_UNHEARD, view.listening.unheard);
    std::vector<std::wstring> active;
    for (const auto& phrase : view.phrases)
        if (phrase.second)
            active.push_back(phrase.first);
    SetLines(dialog, IDC_PHRASES, active);
}

struct GeneralView {
    VoiceCmd* voice;
    const wchar_t* title;
};

static INT_PTR CALLBACK GeneralProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        auto view = reinterpret_cast<const GeneralView*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, LONG_PTR(view->voice));
        SetTitle(dialog, LPARAM(view->title));
        Refresh(dialog, view->voice);
        SetTimer(dialog, RefreshTimer, RefreshInterval, nullptr);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == RefreshTimer)
            Refresh(dialog, reinterpret_cast<VoiceCmd*>(GetWindowLongPtrW(dialog, DWLP_USER)));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_DEVICE && HIWORD(wParam) == CBN_SELCHANGE)
            DeviceChosen(dialog, reinterpret_cast<VoiceCmd*>(GetWindowLongPtrW(dialog, DWLP_USER)));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            KillTimer(dialog, RefreshTimer);
            EndDialog(dialog, LOWORD(wParam));
        }
        return TRUE;
    }
    return FALSE;
}

static INT_PTR CALLBACK TrainingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetTitle(dialog, lParam);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

HRESULT VoiceCmd::GeneralDlg(HWND owner, const wchar_t* title)
{
    GeneralView view{this, title};
    AddRef();  // the dialog's owner may release us while it is open
    INT_PTR result = DialogBoxParamW(SpeechModule, MAKEINTRESOURCEW(IDD_GENERAL), owner,
                                     GeneralProc, LPARAM(&view));
    Release();
    return result == -1 ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
}

HRESULT VoiceCmd::TrainGeneralDlg(HWND owner, const wchar_t* title)
{
    INT_PTR result = DialogBoxParamW(SpeechModule, MAKEINTRESOURCEW(IDD_TRAINING), owner,
                                     TrainingProc, LPARAM(title));
    return result == -1 ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
}
