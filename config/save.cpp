// Save & Close: the whole command store, the autoload flag and the log-on
// entry, then the offer to restart a running engine.
#include "main.h"

#include "common/enginewindow.h"
#include "common/installpath.h"
#include "common/layout.h"
#include "common/store.h"
#include "common/winerror.h"
#include "common/winregistry.h"
#include "config/command.h"

#include <algorithm>

namespace {

const char* const ReloadQuestion =
    "You must reload Orvanta to activate changes you made.\nYes - reload now, No - do nothing";
const char* const NoInstallFolder =
    "Your commands are saved, but the install folder of Orvanta is not recorded, so Orvanta "
    "cannot be started: it will not start when you log on, and a running Orvanta keeps its "
    "old commands until you start it again. Please install Orvanta again.";
// The engine's path as a command line: quoted when it holds a space, or
// Windows would try to start "C:\Program" first.
std::string EngineCommandLine(const std::string& installPath)
{
    std::string path = installPath + EngineFile;
    return path.find(' ') == std::string::npos ? path : '"' + path + '"';
}

// A phrase as an error message names it: cut short when long.
std::string Shown(const std::string& phrase)
{
    return phrase.size() > 60 ? phrase.substr(0, 57) + "..." : phrase;
}

// Every script compiled before anything is written, so that a script the
// compiler refuses leaves the registry as it was.
std::vector<StoredCommand> CompiledCommands(HWND list)
{
    std::vector<StoredCommand> commands;
    int count = ListCount(list);
    for (int i = 0; i < count; i++) {
        StoredCommand c;
        c.enabled = ListChecked(list, i);
        c.phrase = ListText(list, i, 0);
        c.description = ListText(list, i, 1);
        auto command = reinterpret_cast<TCommand*>(ListData(list, i));
        if (command) {
            try {
                size_t length = std::min(command->Compile(), MaxCodeSize);
                c.code.assign(command->Code, command->Code + length);
            } catch (const ECompileError& error) {
                throw std::runtime_error("Can't save the voice command \"" + Shown(c.phrase) +
                                         "\":\n" + error.what());
            }
        }
        commands.push_back(std::move(c));
    }
    return commands;
}

}  // namespace

// The store first: a save that fails there changes nothing else. Autoload
// needs a full install folder, or Windows would search for the engine.
void TMainForm::SaveConfiguration()
{
    std::vector<StoredCommand> commands = CompiledCommands(List);
    WinRegistry reg;
    WriteStore(reg, SystemLocale(), commands);

    KeyHolder options(reg, CreateKeyOrThrow(reg, OptionsKeyPath));
    InstallDir.clear();
    ReadInstallPath(reg, options.get(), InstallDir);
    bool autoLoad = Checked(Autoload) && !InstallDir.empty();
    SetDwordOrThrow(reg, options.get(), OptionsKeyPath, AutoLoadValue, autoLoad ? 1 : 0);

    KeyHolder run(reg, CreateKeyOrThrow(reg, RunKeyPath));
    if (autoLoad)
        SetTextOrThrow(reg, run.get(), RunKeyPath, RunValue, EngineCommandLine(InstallDir));
    else
        DeleteValueOrThrow(reg, run.get(), RunKeyPath, RunValue);
}

void TMainForm::SaveCloseClick()
{
    SaveConfiguration();
    bool engineRuns = FindEngine() != nullptr;
    if (InstallDir.empty() && (engineRuns || Checked(Autoload)))
        MessageBoxA(Handle, NoInstallFolder, EngineTitle, MB_OK | MB_ICONWARNING);
    else if (engineRuns &&
             MessageBoxA(Handle, ReloadQuestion, EngineTitle, MB_YESNO | MB_ICONINFORMATION) == IDYES)
        ReloadEngine();
    Close();
}

// Closes the running engine and, once it has ended, starts it again from the
// install folder. A failure is shown; the commands are saved either way.
void TMainForm::ReloadEngine()
{
    HWND engine = FindEngine();
    if (engine && !CloseEngine(engine)) {
        Application.ShowException(
            std::runtime_error("Orvanta did not end when asked to, so it was not started again. "
                               "Your commands are saved; end Orvanta and start it again to "
                               "use them."),
            Handle);
        return;
    }
    std::string path = InstallDir + EngineFile;
    std::string line = '"' + path + '"';
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(path.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        Application.ShowException(std::runtime_error("Can't start " + path + ":\n" +
                                                     SystemErrorText(GetLastError())),
                                  Handle);
        return;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}
