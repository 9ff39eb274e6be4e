// The whole preparation of the drive the user typed, as the start button
// runs it.
#pragma once

#include <functional>
#include <string_view>

#include "core/build_sequence.h"
#include "win32/run_controls.h"

namespace brinlo::win32 {

// Refuses a designation that is not a plain drive letter before anything
// else; otherwise runs the sequence against that drive with the Windows
// program's confirmation. `on_step`, when given, hears the number of each
// step as it begins (see AnnouncingExecutor).
// `controls` carry the user's stop and the watch over a step that writes
// nothing (see RunControls).
Outcome PrepareDrive(std::string_view typed, Prompter& prompter,
                     const std::function<void(int)>& on_step = {},
                     const RunControls& controls = {});

}  // namespace brinlo::win32
