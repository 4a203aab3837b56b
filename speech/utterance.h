// How the say tool hands an utterance to the service's listener windows.
#pragma once
#include <windows.h>

#include <string>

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
// 16 kHz mono 16-bit samples of a recorded utterance; the reply is the number
// of commands that fired. When some did, the service answers the reply window
// with WM_COPYDATA of the same tag carrying the first one's phrase (UTF-16).
constexpr ULONG_PTR RecordingTag = 0x5776724F;  // "OrvW"

struct RecordingHeader {
    DWORD replyWindow;  // window handles fit in 32 bits for either architecture
};

// A phrase as the recognizer compares it: runs of white space folded into one
// space, none at either end, lower case. Stops at a zero character.
std::wstring PhraseKey(const wchar_t* text, size_t length);
