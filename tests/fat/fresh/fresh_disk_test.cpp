#include "fat/fresh/fresh_disk.h"

#include <gtest/gtest.h>

namespace brinlo::fat {
namespace {

// A new volume has no free space yet, only a data area: the refusal says
// what it can hold and how large the disk is, not the partition as "free".
TEST(FreshDiskTest, TooLittleRoomForTheLoaderNamesTheDataAreaAndTheDisk) {
    DriveLayout layout;
    layout.entries.push_back({"/ldlinux.sys", {}, false, 64ull << 20});
    const auto inspect =
        [](const std::filesystem::path&) -> std::expected<SourceFacts, std::string> {
        return SourceFacts{};
    };
    const auto planned = FreshDisk::Plan(layout, 40ull << 20, "new.img", inspect);
    ASSERT_FALSE(planned);
    EXPECT_NE(planned.error().find("new.img（40.0 MiB）放不下这些文件"), std::string::npos)
        << planned.error();
    EXPECT_NE(planned.error().find("数据区只能容纳"), std::string::npos) << planned.error();
    EXPECT_EQ(planned.error().find("39.0 MiB"), std::string::npos) << planned.error();
}

}  // namespace
}  // namespace brinlo::fat
