// The environment the program hands its child processes.
#pragma once

#include <string>
#include <string_view>

namespace brinlo::win32 {

// The name that tells cmd (and CreateProcess) not to look for programs in
// the current directory. Not every cmd honours it (Wine's 8.0 does not),
// so the program also refuses to run beside planted commands.
inline constexpr std::wstring_view kNoCurrentDirectoryVariable =
    L"NoDefaultCurrentDirectoryInExePath";

// `block` (NAME=value strings, each ending in L'\0', the whole ending in
// one more) with `name` set to `value`: an entry of that name, in any
// case, is replaced; otherwise the new one goes where the names' sorting
// without regard to case puts it, as CreateProcess wants the block.
std::wstring WithVariable(std::wstring_view block, std::wstring_view name, std::wstring_view value);

// The system folder and the Windows folder, ';'-separated: the only places
// a child looks for programs, so a folder put first in the user's PATH
// cannot hand cmd an xcopy of its own. Empty when the system cannot say.
std::wstring SystemFoldersPath();

// This process's environment with kNoCurrentDirectoryVariable set to 1 and
// PATH set to SystemFoldersPath(), for CreateProcessW with
// CREATE_UNICODE_ENVIRONMENT.
std::wstring ChildEnvironment();

}  // namespace brinlo::win32
