// Starts a command line in a console window of its own and waits for it.
#pragma once

#include <cstddef>
#include <string_view>

namespace brinlo::win32 {

// The longest command line the runner takes, in bytes of ANSI text.
inline constexpr std::size_t kMaxCommandLine = 512;

// Returns the child's exit code, bit for bit, or -1 when the process cannot
// be started (including a line longer than kMaxCommandLine); GetLastError()
// then says why. Waits without a time-out. The child inherits the
// environment and current directory.
int ExecuteAndWait(std::string_view command_line, bool visible);

}  // namespace brinlo::win32
