// The folder the running program was started from, where the Brinlo
// folders must lie beside it.
#pragma once

#include <string>

namespace brinlo::win32 {

// E.g. "D:\下载\Brinlo"; a drive's root keeps its backslash ("D:\"). Empty,
// with GetLastError() set, when the system cannot say.
std::wstring ProgramFolder();

// Makes the program's folder the current directory, so the relative paths
// of the steps name the folders beside the program however it was started
// (a shortcut, a console in another folder). False, with GetLastError()
// set, when it cannot.
bool EnterProgramFolder();

}  // namespace brinlo::win32
