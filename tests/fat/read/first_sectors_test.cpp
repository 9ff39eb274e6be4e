// What the probe finds on images made by the real formatting tools.
#include "fat/read/first_sectors.h"

#include <gtest/gtest.h>

#include "tests/fat/image_files.h"

#include "tests/fat/real_tools.h"

namespace brinlo::fat {
namespace {

using test::MakeFatImage;
using test::RunTool;
using test::TempDir;

constexpr std::uint64_t kMiB = 1024 * 1024;

// One mkfs.fat setup and the type and cluster bytes the probe must report.
struct FatCase {
    const char* name;
    std::uint64_t size;
    std::vector<std::string> mkfs;
    FatType type;
    std::uint32_t cluster;
};

// Lets gtest print a failing case by its name.
void PrintTo(const FatCase& c, std::ostream* os) { *os << c.name; }

class FatProbeTest : public ::testing::TestWithParam<FatCase> {};

TEST_P(FatProbeTest, FindsTypeClusterAndSize) {
    const FatCase& c = GetParam();
    TempDir dir;
    MakeFatImage(dir / "fat.img", c.size, c.mkfs);
    const auto probe = test::ProbeImage((dir / "fat.img").string());
    ASSERT_TRUE(probe) << probe.error();
    ASSERT_TRUE(probe->fat);
    EXPECT_EQ(probe->fat->type, c.type);
    EXPECT_EQ(probe->fat->bytes_per_cluster, c.cluster);
    // mkfs.fat leaves off the sectors of an incomplete last track.
    EXPECT_LE(probe->fat->size_bytes, c.size);
    // Up to 63 sectors of 512 bytes may be missing: a 32 MiB image may report as little as
    // 33554432 − 32256 + 1 bytes.
    EXPECT_GT(probe->fat->size_bytes, c.size - 63 * 512);
}

INSTANTIATE_TEST_SUITE_P(
    MkfsFat, FatProbeTest,
    ::testing::Values(FatCase{"fat12", 2 * kMiB, {"-F", "12", "-s", "2"}, FatType::kFat12, 1024},
                      FatCase{"fat16", 32 * kMiB, {"-F", "16", "-s", "4"}, FatType::kFat16, 2048},
                      FatCase{"fat32", 64 * kMiB, {"-F", "32", "-s", "1"}, FatType::kFat32, 512},
                      FatCase{
                          "fat32_4k", 300 * kMiB, {"-F", "32", "-s", "8"}, FatType::kFat32, 4096}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BootSectorProbeTest, PartitionTablesAreNamedNotTakenForFat) {
    TempDir dir;
    const auto image = (dir / "disk.img").string();
    RunTool({"truncate", "-s", "64M", image});
    // Two MBR partitions: the first starts at sector 2048, spans 40960 sectors, is type 0x0c and
    // bootable; the second spans 20480 sectors.
    RunTool({"sh", "-c",
             "printf 'start=2048, size=40960, type=c, bootable\\nsize=20480, type=83\\n' | "
             "sfdisk -q " +
                 image});
    auto probe = test::ProbeImage(image);
    ASSERT_TRUE(probe) << probe.error();
    EXPECT_FALSE(probe->fat);
    ASSERT_EQ(probe->partitions.size(), 2u);
    // Partitions are numbered from 1 in table order.
    EXPECT_EQ(probe->partitions[0].number, 1);
    EXPECT_EQ(probe->partitions[0].type, 0x0c);
    EXPECT_TRUE(probe->partitions[0].active);
    EXPECT_EQ(probe->partitions[0].start_sector, 2048u);
    EXPECT_EQ(probe->partitions[1].sector_count, 20480u);
    EXPECT_FALSE(probe->gpt);

    // Rewriting the disk with a GPT label must make the probe report gpt while still finding no
    // FAT.
    RunTool({"sh", "-c", "printf 'label: gpt\\nsize=20480\\n' | sfdisk -q " + image});
    probe = test::ProbeImage(image);
    ASSERT_TRUE(probe) << probe.error();
    EXPECT_FALSE(probe->fat);
    EXPECT_TRUE(probe->gpt);
}

TEST(BootSectorProbeTest, NamesOtherFileSystemsAndBlankData) {
    struct Case {
        std::size_t at;
        std::string bytes;
        std::string other;
        bool blank;
    };
    // Each case puts its bytes at an offset in an otherwise zero head. The cases expect blank
    // where the bytes lie at 1080 or beyond, or where there are none, and not where they lie at 3
    // or 100. The last case names no file system.
    const Case cases[] = {
        {3, "NTFS    ", "NTFS", false},
        {3, "EXFAT   ", "exFAT", false},
        {1080, "\x53\xEF", "ext2/ext3/ext4", true},
        {4086, "SWAPSPACE2", "Linux swap", true},
        {0, "", "", true},
        {100, "random", "", false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> head(kProbeBytes, 0);
        // The swap case writes up to byte 4086 + 10 = 4096, so kProbeBytes must be at least that.
        std::copy(c.bytes.begin(), c.bytes.end(), head.begin() + static_cast<std::ptrdiff_t>(c.at));
        const BootSectorProbe probe = ProbeBootSectors(head);
        EXPECT_FALSE(probe.fat) << c.other;
        EXPECT_TRUE(probe.partitions.empty()) << c.other;
        EXPECT_EQ(probe.other, c.other);
        EXPECT_EQ(probe.blank, c.blank) << c.other;
    }
}

// A 100-byte head, shorter than a sector, must still be probed without failing: no FAT is found
// and it counts as blank.
TEST(BootSectorProbeTest, ShortFilesAreReadWithoutFindingAnything) {
    const std::vector<std::uint8_t> head(100, 0);
    const BootSectorProbe probe = ProbeBootSectors(head);
    EXPECT_FALSE(probe.fat);
    EXPECT_TRUE(probe.blank);
}

}  // namespace
}  // namespace brinlo::fat
