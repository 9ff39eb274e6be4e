// Starts a program in a console window of its own and waits for it, while
// the calling thread's windows stay alive.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "win32/stop_signal.h"

namespace brinlo::win32 {

// The longest command line the runner takes, in bytes of UTF-8 text.
inline constexpr std::size_t kMaxCommandLine = 512;

// Starts `application`, which must be a full path ("X:\..." or
// "\\server\..."): nothing is searched for, so a program of the same name
// in the program's own or the current folder is never started instead.
// `command_line` is what the child reads as its command line. A `visible`
// child's console is shown without taking the keyboard from the caller's
// window (SW_SHOWNOACTIVATE); otherwise it is hidden.
//
// Returns the child's exit code, bit for bit, or -1 when it cannot be
// started (including a relative application and a line longer than
// kMaxCommandLine); GetLastError() then says why. Returns only once the
// child has ended, without a time-out; meanwhile the calling thread's
// messages are dispatched (see WaitWithMessages). The child inherits the
// current directory and the environment of ChildEnvironment().
//
// The child and every process it starts run in a job object that ends
// them all when it is closed, so none outlives the call: when `stop` is
// requested, the whole tree is ended at once (exit code kStoppedExit).
//
// `tick`, when given with `stop`, is called about once a second while the
// child runs, on the calling thread: a watch may request the stop from it.
int ExecuteAndWait(std::wstring_view application, std::string_view command_line, bool visible,
                   const StopSignal* stop = nullptr, const std::function<void()>& tick = {});

// The exit code of a process tree ended by a stop.
inline constexpr unsigned int kStoppedExit = 0xC000013Au;

}  // namespace brinlo::win32
