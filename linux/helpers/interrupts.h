// Ctrl-C, SIGTERM and SIGHUP (the terminal closed) while a run is writing,
// all alike: the helper program running
// then is ended with its whole process group (it runs in a group of its
// own, so the terminal's signal reaches only this program), and the run
// stops at that step with a word on what the target holds.
#pragma once

#include <sys/types.h>

namespace brinlo::linux_port {

// How long a helper is given to end after SIGTERM before SIGKILL.
inline constexpr unsigned kGraceSeconds = 3;

// Catches SIGINT, SIGTERM and SIGHUP from now on.
void CatchInterrupts();

// The signal that asked the run to stop, or 0.
int InterruptSignal();
// Whether a stop was asked: work done in this process checks it between
// chunks and between files.
inline bool StopAsked() { return InterruptSignal() != 0; }

// The process group of the helper this thread runs now, which an interrupt
// ends with those of every other thread: SIGTERM at once, SIGKILL a few
// seconds later if it is still there.
void SetRunningGroup(pid_t group);
void ClearRunningGroup();

}  // namespace brinlo::linux_port
