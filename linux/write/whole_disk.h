// --format: a whole disk (or an image file that stands for one) erased and
// laid out anew.
#pragma once

#include "linux/write/fresh_volume.h"
#include "linux/system_paths.h"

namespace brinlo::linux_port {

class WholeDisk final : public FreshVolume {
public:
    WholeDisk(std::string name, SystemPaths system, bool force, std::string mbr_code)
        : FreshVolume(std::move(name), std::move(mbr_code)),
          system_(std::move(system)),
          force_(force) {}

    std::expected<void, std::string> Open() override;
    std::string Describe() const override;
    std::expected<void, std::string> Complete() override { return {}; }
    std::string State() const override;
    void Finish() override {}

private:
    std::uint64_t DiskBytes() const override { return target_->disk_info().bytes; }

    SystemPaths system_;
    bool force_;
};

}  // namespace brinlo::linux_port
