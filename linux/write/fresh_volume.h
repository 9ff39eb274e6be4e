// A target laid out anew: the MBR, one FAT32 partition and every file,
// planned to the cluster before anything is written, then written front
// to back in one pass before the steps, which only check their share.
// A new image and a whole disk differ only in how they are opened.
// Among several targets, those of one size share one plan.
#pragma once

#include <memory>
#include <optional>

#include "fat/fresh/fresh_disk.h"
#include "linux/write/fresh_plans.h"
#include "linux/write/target_strategy.h"

namespace brinlo::linux_port {

class FreshVolume : public TargetStrategy {
public:
    std::vector<std::string> Tools() const override { return {}; }
    std::expected<void, std::string> CheckFits(const DriveLayout& layout, const StepParts& parts,
                                               const VolumeLook& look) override;
    std::expected<void, std::string> Prepare(const DriveLayout& layout,
                                             ProgressReport& progress) override;
    CopyResult Copy(std::size_t, const DriveLayout&, ProgressReport&) override {
        // The volume holds it all already.
        return {.written = {}, .volume_changed = false};
    }
    Target* target() override { return target_ ? &*target_ : nullptr; }
    void ShareReads(FeedSeat seat) override { shared_ = std::move(seat); }
    void SharePlans(std::shared_ptr<FreshPlans> plans) override { plans_ = std::move(plans); }

protected:
    FreshVolume(std::string name, std::string mbr_code)
        : name_(std::move(name)), mbr_code_(std::move(mbr_code)) {}
    // The bytes the disk has, once known.
    virtual std::uint64_t DiskBytes() const = 0;
    // Makes the storage ready to take the volume, when it is not yet open.
    virtual std::expected<void, std::string> Create() { return {}; }

    std::string name_;
    std::string mbr_code_;
    std::optional<Target> target_;
    std::shared_ptr<const fat::FreshDisk> plan_;  // maybe other targets' too
    fat::FreshIdentity identity_;                 // this volume's own
    std::shared_ptr<FreshPlans> plans_;           // with several targets
    FeedSeat shared_;                             // files read once for several targets
};

// The one-pass write of a new volume is the first step the user reads.
inline constexpr int kFreshWriteStep = 1;

// FAT32 needs 65,525 clusters; with 512-byte clusters and the partition's
// start, no smaller disk can hold one.
inline constexpr std::uint64_t kSmallestFreshDisk = 34 * 1024 * 1024;

}  // namespace brinlo::linux_port
