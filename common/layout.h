// Where the system keeps its data in the per-user registry.
#pragma once

#define ORV_PRODUCT_KEY "Software\\Quillmoor\\Orvanta"

constexpr const char* MakerKeyPath = "Software\\Quillmoor";
constexpr const char* ProductKeyPath = ORV_PRODUCT_KEY;
constexpr const char* OptionsKeyPath = ORV_PRODUCT_KEY "\\Options";
constexpr const char* CommandsKeyPath = ORV_PRODUCT_KEY "\\Commands";
// A save writes the whole new store here first; it exists only while a save
// runs, or after one was cut short.
constexpr const char* NewCommandsKeyPath = ORV_PRODUCT_KEY "\\NewCommands";
// The speech service's own settings.
constexpr const char* SpeechKeyPath = ORV_PRODUCT_KEY "\\Speech";
constexpr const char* RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* UninstallKeyPath =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvanta";
constexpr const char* ShellFoldersKeyPath =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Options
constexpr const char* InstallPathValue = "InstallPath";
constexpr const char* AutoLoadValue = "AutoLoad";
constexpr const char* ThresholdValue = "Threshold";
constexpr const char* InfoXValue = "InfoX";
constexpr const char* InfoYValue = "InfoY";
// Speech: the chosen capture device by name; absent or empty, the default one.
constexpr const char* MicrophoneValue = "Microphone";
// Commands
constexpr const char* CountValue = "Count";
constexpr const char* ActiveValue = "Active";
// Elsewhere
constexpr const char* RunValue = "Orvanta";          // the log-on entry
constexpr const char* ProgramsValue = "Programs";    // under Shell Folders

// File names appended to InstallPath, which ends in a backslash.
constexpr const char* EngineFile = "Orvanta.exe";
constexpr const char* ConfigFile = "Orv Configuration.exe";
constexpr const char* GuideFile = "User's Guide.doc";
constexpr const char* UninstallerFile = "Orv UnInstall.exe";

// The speech service, in its own folder under InstallPath so that its model
// and dictionary sit beside it.
constexpr const char* SpeechFolder = "Speech\\";
constexpr const char* SpeechServerFile = "Speech\\OrvSpeech.dll";
constexpr const char* SpeechServerName = "OrvSpeech.dll";
// The voice-command class's in-process server, per user and in the classes root.
#define ORV_VOICE_COMMAND_CLASS "CLSID\\{6D40D820-0BA7-11CE-A166-00AA004CD65C}\\InprocServer32"
constexpr const char* UserSpeechServerKeyPath = "Software\\Classes\\" ORV_VOICE_COMMAND_CLASS;
constexpr const char* RootSpeechServerKeyPath = ORV_VOICE_COMMAND_CLASS;
