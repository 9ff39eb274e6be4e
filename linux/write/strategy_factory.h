// Which strategy a run's settings ask for: a new image, a whole disk to lay
// out anew, or a volume that is already there. The one place that knows
// every strategy, so none of them, nor their base, knows the others.
#pragma once

#include <memory>

#include "linux/executor_settings.h"
#include "linux/write/target_strategy.h"

namespace brinlo::linux_port {

std::unique_ptr<TargetStrategy> MakeTargetStrategy(const ExecutorSettings& settings);

}  // namespace brinlo::linux_port
