#include "linux/write/fresh_plans.h"

#include <algorithm>

namespace brinlo::linux_port {

std::expected<FreshPlans::Plan, std::string> FreshPlans::Get(const DriveLayout& layout,
                                                             std::uint64_t disk_bytes,
                                                             const Planner& plan) {
    std::shared_ptr<Entry> entry;
    {
        const std::lock_guard lock(mutex_);
        auto& slot = plans_[{&layout, disk_bytes}];
        if (!slot) slot = std::make_shared<Entry>();
        entry = slot;
    }
    // Held while planning: the others of this size wait, and then share it.
    const std::lock_guard making(entry->making);
    if (Plan made = entry->plan.lock()) return made;
    auto planned = plan();
    if (!planned) return std::unexpected(std::move(planned.error()));
    Plan made = std::make_shared<const fat::FreshDisk>(std::move(*planned));
    entry->plan = made;
    return made;
}

fat::FreshIdentity FreshPlans::NewIdentity() {
    const std::lock_guard lock(mutex_);
    // Targets checked side by side can ask within one tick of the clock.
    fat::FreshIdentity identity = fat::FreshIdentity::FromClock();
    while (std::ranges::find(given_, identity.volume_id) != given_.end()) ++identity.volume_id;
    given_.push_back(identity.volume_id);
    return identity;
}

}  // namespace brinlo::linux_port
