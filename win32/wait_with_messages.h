// Waiting on a kernel object from a thread that owns windows, without
// freezing them.
#pragma once

#include <windows.h>

namespace brinlo::win32 {

// Returns once `object` is signalled (WAIT_OBJECT_0), or WAIT_FAILED with
// GetLastError() set; there is no time-out. Meanwhile the calling thread's
// messages are dispatched, so its windows are painted and answer. A
// WM_QUIT met on the way is held back and posted again before returning,
// so the thread's own message loop still ends.
DWORD WaitWithMessages(HANDLE object);

}  // namespace brinlo::win32
