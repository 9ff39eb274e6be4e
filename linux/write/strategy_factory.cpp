/*
 * Builds the one target strategy a run's settings ask for; an image size takes precedence over
 * `format`, and with neither set the existing volume is added to.
 */
#include "linux/write/strategy_factory.h"

#include "linux/write/existing_volume.h"
#include "linux/write/new_image.h"
#include "linux/write/whole_disk.h"

namespace brinlo::linux_port {

std::unique_ptr<TargetStrategy> MakeTargetStrategy(const ExecutorSettings& settings) {
    // Checked first, so `format` and `force` go unread whenever an image size is given.
    if (settings.create_image_bytes) {
        return std::make_unique<NewImage>(settings.target, *settings.create_image_bytes,
                                          settings.mbr_code);
    }
    if (settings.format) {
        return std::make_unique<WholeDisk>(settings.target, settings.system, settings.force,
                                           settings.mbr_code);
    }
    // Only this strategy is given neither `mbr_code` nor `force`.
    return std::make_unique<ExistingVolume>(settings.target, settings.system);
}

}  // namespace brinlo::linux_port
