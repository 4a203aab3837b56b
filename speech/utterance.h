// How the say tool hands an utterance to the service's listener windows.
#pragma once
#include <windows.h>

#include <string>

#include "speech/menus.h"

// Class of the message-only window that each voice-command object listens on.
constexpr wchar_t ListenerClass[] = L"OrvSpeechListener";

// WM_COPYDATA with dwData = UtteranceTag carries an UtteranceHeader followed by
// the phrase as UTF-16 text, not necessarily zero-ended. The reply is the
// number of commands that fired.
constexpr ULONG_PTR UtteranceTag = 0x5574724F;  // "OrtU"
constexpr DWORD MaxConfidence = 100;

struct UtteranceHeader {
    DWORD confidence;  // 0 to MaxConfidence
};

// WM_COPYDATA with dwData = RecordingTag carries a RecordingHeader followed by
// 16 kHz mono 16-bit samples of a recorded utterance. The service queues it
// for its decode thread and replies at once: 0 refused, RecordingQueued, or
// RecordingLoading while its model is still loading. Once decoded, it answers
// the reply window with WM_COPYDATA of the same tag carrying a RecordingAnswer
// followed by the first fired command's phrase as UTF-16 text.
constexpr ULONG_PTR RecordingTag = 0x5776724F;  // "OrvW"
constexpr LRESULT RecordingQueued = 1;
constexpr LRESULT RecordingLoading = 2;

struct RecordingHeader {
    DWORD replyWindow;  // window handles fit in 32 bits for either architecture
};

struct RecordingAnswer {
    DWORD fired;  // commands that fired
    DWORD heard;  // 0: the service has no model and could not listen
};
