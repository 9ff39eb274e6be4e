// Several targets in one run: the source is planned once, every target is
// checked as a run on it alone would check it, and one confirmation
// covers them all. Targets refused by their checks, or that are one
// storage under two names, are left out with their reason; the others are
// written side by side, one thread and one executor each, so a target that
// fails stops only itself. The run ends with a table of what each holds.
#pragma once

#include <iostream>
#include <vector>

#include "core/build_sequence.h"
#include "linux/cli/options.h"
#include "linux/executor_settings.h"

namespace brinlo::linux_port {

// How each target's run ended, in the order they were given; refused
// ones as kRefused.
std::vector<Outcome> RunSeveral(const Options& options, const ExecutorSettings& settings,
                                std::string_view confirmation);

}  // namespace brinlo::linux_port
