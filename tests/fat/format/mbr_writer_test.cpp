// The boot record on a partitioned image made by sfdisk.
#include "fat/format/mbr_writer.h"

#include <gtest/gtest.h>

#include "tests/fat/image_files.h"

#include "tests/fat/real_tools.h"

namespace brinlo::fat {
namespace {

using test::ReadAll;
using test::RunTool;
using test::TempDir;

// Builds a 16 MiB image that sfdisk splits into a bootable 8 MiB partition and a 4 MiB one, then
// asks for partition 2 to be the active one.
TEST(MbrWriterTest, WritesBootCodeAndMakesOnlyTheGivenPartitionActive) {
    TempDir dir;
    const std::string image = (dir / "disk.img").string();
    RunTool({"truncate", "-s", "16M", image});
    RunTool({"sh", "-c",
             "printf 'size=8M, type=83, bootable\\nsize=4M, type=c\\n' | sfdisk -q " + image});
    const std::string before = ReadAll(image);

    const auto written = test::WriteBootRecordTo(image, 2);
    ASSERT_TRUE(written) << written.error();
    const std::string after = ReadAll(image);
    const std::string code = ReadAll(test::kSyslinuxMbr);
    EXPECT_EQ(after.substr(0, code.size()), code);
    // The table starts at byte 446, in 16-byte entries whose first byte is the active flag, so
    // 0x80 moves from the first entry to the second.
    EXPECT_EQ(static_cast<unsigned char>(after[446]), 0x00u);
    EXPECT_EQ(static_cast<unsigned char>(after[446 + 16]), 0x80u);
    // The table's entries themselves and everything after the sector stay.
    EXPECT_EQ(after.substr(447, 15), before.substr(447, 15));
    // Bytes 463 to 511 are the rest of entries two to four and the boot signature.
    EXPECT_EQ(after.substr(463, 49), before.substr(463, 49));
    EXPECT_EQ(after.substr(512), before.substr(512));
    EXPECT_NE(RunTool({"sfdisk", "--dump", image}).text.find("type=c, bootable"),
              std::string::npos);
}

// A zeroed image has no table and must be left untouched; 5 is past the table's four entries; a
// path with no file is refused.
TEST(MbrWriterTest, RefusesDisksWithoutATableAndPartitionsOutOfRange) {
    TempDir dir;
    const std::string blank = (dir / "blank.img").string();
    RunTool({"truncate", "-s", "1M", blank});
    EXPECT_FALSE(test::WriteBootRecordTo(blank, 1));
    EXPECT_EQ(ReadAll(blank), std::string(1024 * 1024, '\0'));
    EXPECT_FALSE(test::WriteBootRecordTo(blank, 5));
    EXPECT_FALSE(test::WriteBootRecordTo((dir / "missing.img").string(), 1));
}

}  // namespace
}  // namespace brinlo::fat
