// What the exit code of a step's command means, in the user's words. Pure
// text work, so it builds and is tested on any host.
#pragma once

#include <string>

#include "core/build_plan.h"

namespace brinlo::win32 {

// The exit code Windows gives a console program whose window was closed
// or that was stopped with Ctrl+C (STATUS_CONTROL_C_EXIT).
inline constexpr unsigned int kConsoleClosedExit = 0xC000013Au;

// The line that explains `exit_code` of `step`, or nothing when the code
// has no documented meaning: xcopy's 1, 2, 4 and 5 for a folder, copy's 1
// for a file, and a closed console window for any step.
std::string ExitCodeMeaning(const Step& step, int exit_code);

}  // namespace brinlo::win32
