// The system's own command interpreter, and the refusal to run beside a
// program that cmd would take for one of the system's commands.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/stop_signal.h"

namespace brinlo::win32 {

// The full path of cmd.exe in the system folder (GetSystemDirectoryW).
// Empty, with GetLastError() set, when the system cannot say.
std::wstring SystemCommandInterpreter();

// Runs a "cmd /c ..." line as ExecuteAndWait does, with the system's
// cmd.exe as the program whatever the line's first word finds elsewhere.
int RunSystemCommand(std::string_view command_line, bool visible, const StopSignal* stop = nullptr,
                     const std::function<void()>& tick = {});

// The extensions cmd tries for a bare command name: .exe, .com, .bat and
// .cmd, and those PATHEXT adds, in lower case with their dots.
std::vector<std::wstring> CommandExtensions();

// The name of a file in `folder` that cmd, asked for `command` with that
// folder current, would run in place of the system's command: `command`
// with one of CommandExtensions(), in any case. Nothing when there is none.
std::optional<std::wstring> CommandStandIn(const std::wstring& folder, std::wstring_view command);

// Refuses, with the message the user sees, when the program's folder or
// the current folder holds a stand-in for xcopy (the one command of the
// steps that cmd looks for; copy is cmd's own). `message` names {folder},
// {file} and {command}: before the run, the drive is untouched; during
// it, another text says the run stopped.
std::expected<void, std::string> CheckNoStandInCommands(std::string_view message);

}  // namespace brinlo::win32
