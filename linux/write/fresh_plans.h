// The new volumes' plans of a run with several targets: targets of the
// same size get the same plan, so it is made once, by whichever target
// asks first, and held only by the targets, so it goes when the last of
// them has written. What must differ between the volumes (the volume ID)
// is handed out here too, each target its own, and given at write time.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fat/fresh/fresh_disk.h"

namespace brinlo::linux_port {

class FreshPlans {
public:
    using Plan = std::shared_ptr<const fat::FreshDisk>;
    using Planner = std::function<std::expected<fat::FreshDisk, std::string>()>;

    // The plan for `layout` on a disk of `disk_bytes`: one already made, or
    // made now by `plan`. A target asking for one being made waits for it
    // instead of making its own. A refusal is not kept: each target is
    // refused in its own words.
    std::expected<Plan, std::string> Get(const DriveLayout& layout, std::uint64_t disk_bytes,
                                         const Planner& plan);

    // A volume ID no other target of the run has.
    fat::FreshIdentity NewIdentity();

private:
    struct Entry {
        std::mutex making;
        std::weak_ptr<const fat::FreshDisk> plan;
    };
    std::mutex mutex_;
    std::map<std::pair<const DriveLayout*, std::uint64_t>, std::shared_ptr<Entry>> plans_;
    std::vector<std::uint32_t> given_;
};

}  // namespace brinlo::linux_port
