// The system's own explanation of a failure, for messages the user reads.
#pragma once

#include <windows.h>

#include <string>

namespace brinlo::win32 {

// FormatMessageW's text for `error` (by default the calling thread's last
// error), in UTF-8, without the trailing line break; the number when the
// system has no text for it.
std::string SystemReason(DWORD error = ::GetLastError());

// One line for the user that gives the system's reason for `error`.
std::string SystemReasonLine(DWORD error);

// `message` followed by that line.
std::string WithSystemReason(const std::string& message, DWORD error);

}  // namespace brinlo::win32
