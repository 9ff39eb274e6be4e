// A FAT volume that is already there (a partition, or an image of one or
// of a whole disk): the steps write into it with the FAT engine, planned
// against its real allocation before the first write, and leave the rest
// as it is.
#pragma once

#include <optional>

#include "fat/update/volume_update.h"
#include "linux/system_paths.h"
#include "linux/write/target_strategy.h"

namespace brinlo::linux_port {

class ExistingVolume final : public TargetStrategy {
public:
    ExistingVolume(std::string name, SystemPaths system)
        : name_(std::move(name)), system_(std::move(system)) {}

    std::vector<std::string> Tools() const override { return {}; }
    std::expected<void, std::string> Open() override;
    std::expected<void, std::string> CheckFits(const DriveLayout& layout, const StepParts& parts,
                                               const VolumeLook& look) override;
    std::string Describe() const override;
    std::expected<void, std::string> Prepare(const DriveLayout&, ProgressReport&) override {
        return {};
    }
    CopyResult Copy(std::size_t index, const DriveLayout& part, ProgressReport& progress) override;
    std::expected<void, std::string> Complete() override { return {}; }
    std::string State() const override;
    void Finish() override {}
    Target* target() override { return target_ ? &*target_ : nullptr; }

private:
    std::string name_;
    SystemPaths system_;
    std::optional<Target> target_;
    std::optional<fat::VolumeUpdate> update_;
};

}  // namespace brinlo::linux_port
