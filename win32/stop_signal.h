// The user's request to stop a run, made on the window's thread and heard
// on the worker's: an event the wait for a step's process also wakes for.
#pragma once

#include <windows.h>

#include "win32/scoped_handles.h"

namespace brinlo::win32 {

class StopSignal {
public:
    StopSignal() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    void Request() const { ::SetEvent(event_.get()); }
    bool requested() const { return ::WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0; }
    HANDLE event() const { return event_.get(); }

private:
    UniqueHandle event_;
};

}  // namespace brinlo::win32
