// The new volumes' plans shared by the targets of one run: one per size,
// made once also when the targets ask side by side, gone with the last
// target that holds it, and a refusal left to each target to make.
#include "linux/write/fresh_plans.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace brinlo::linux_port {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// Only the loader's file, which the plan leaves room for: a real plan
// that reads no source.
DriveLayout LoaderOnly() {
    DriveLayout layout;
    layout.entries.push_back({"/ldlinux.sys", {}, false, 60 * 1024});
    return layout;
}

std::expected<fat::FreshDisk, std::string> PlanOf(const DriveLayout& layout, std::uint64_t bytes) {
    return fat::FreshDisk::Plan(
        layout, bytes, "t.img",
        [](const std::filesystem::path&) -> std::expected<fat::SourceFacts, std::string> {
            return fat::SourceFacts{};
        });
}

TEST(FreshPlansTest, EachSizeIsPlannedOnceAndGoesWithItsLastTarget) {
    FreshPlans plans;
    const DriveLayout layout = LoaderOnly();
    std::atomic<int> made = 0;
    const auto get = [&](std::uint64_t bytes) {
        auto plan = plans.Get(layout, bytes, [&] {
            ++made;
            return PlanOf(layout, bytes);
        });
        EXPECT_TRUE(plan) << plan.error();
        return plan ? *plan : nullptr;
    };
    // Four targets of one size checked side by side, and one of another.
    std::vector<FreshPlans::Plan> same(4);
    {
        std::vector<std::jthread> checks;
        for (auto& plan : same) checks.emplace_back([&] { plan = get(40 * kMiB); });
    }
    const FreshPlans::Plan other = get(48 * kMiB);
    EXPECT_EQ(made, 2);
    for (const auto& plan : same) EXPECT_EQ(plan.get(), same.front().get());
    EXPECT_NE(other.get(), same.front().get());
    EXPECT_EQ(other->disk_bytes(), 48 * kMiB);

    const std::weak_ptr<const fat::FreshDisk> left = same.front();
    same.clear();
    EXPECT_TRUE(left.expired());
    // Asked for again, it is made again.
    EXPECT_NE(get(40 * kMiB), nullptr);
    EXPECT_EQ(made, 3);
}

TEST(FreshPlansTest, ARefusalIsEachTargetsOwn) {
    FreshPlans plans;
    const DriveLayout layout = LoaderOnly();
    int made = 0;
    for (const char* name : {"a.img", "b.img"}) {
        const auto refused = plans.Get(layout, 40 * kMiB, [&] {
            ++made;
            return std::expected<fat::FreshDisk, std::string>(std::unexpected(name));
        });
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), name);
    }
    EXPECT_EQ(made, 2);
}

TEST(FreshPlansTest, EveryTargetGetsAVolumeIdOfItsOwn) {
    FreshPlans plans;
    std::vector<std::vector<std::uint32_t>> given(4);
    {
        std::vector<std::jthread> targets;
        for (auto& ids : given) {
            targets.emplace_back([&] {
                for (int i = 0; i < 500; ++i) ids.push_back(plans.NewIdentity().volume_id);
            });
        }
    }
    std::set<std::uint32_t> all;
    for (const auto& ids : given) all.insert(ids.begin(), ids.end());
    EXPECT_EQ(all.size(), 2000u);
}

}  // namespace
}  // namespace brinlo::linux_port
