// What the window gives a run besides its boxes: the stop, and the watch
// over a step that writes nothing.
#pragma once

#include <chrono>
#include <functional>

#include "win32/stop_signal.h"

namespace brinlo::win32 {

struct RunControls {
    // Heard before each step and while one runs; null: no stop.
    const StopSignal* stop = nullptr;
    // Asked, on the run's thread, once a step has added nothing to the drive
    // for `stall_after`; true stops the run. Once per step. Needs `stop`.
    std::function<bool(int step)> on_stall;
    std::chrono::milliseconds stall_after{std::chrono::seconds(120)};
};

}  // namespace brinlo::win32
