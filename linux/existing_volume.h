// A FAT volume that is already there (a partition, or an image of one or
// of a whole disk): the steps copy into it and leave the rest as it is.
#pragma once

#include <optional>

#include "linux/child_process.h"
#include "linux/system_paths.h"
#include "linux/target_strategy.h"

namespace brinlo::linux_port {

class ExistingVolume final : public TargetStrategy {
public:
    ExistingVolume(std::string name, SystemPaths system, Environment env);

    std::vector<std::string> Tools() const override;
    std::expected<void, std::string> Open() override;
    std::expected<void, std::string> CheckFits(const DriveLayout& layout) override;
    std::string Describe() const override;
    std::expected<void, std::string> Prepare(const DriveLayout&, ProgressReport&) override {
        return {};
    }
    int Copy(const Step& step, const DriveLayout& part, ProgressReport& progress,
             bool& wrote) override;
    std::expected<void, std::string> Complete() override { return {}; }
    std::string State() const override;
    void Finish() override {}
    Target* target() override { return target_ ? &*target_ : nullptr; }

private:
    std::string name_;
    SystemPaths system_;
    Environment env_;
    std::optional<Target> target_;
    std::uint64_t free_bytes_ = 0;
};

}  // namespace brinlo::linux_port
