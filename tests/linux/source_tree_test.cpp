// The scan of the source tree against what the real mcopy does with it.
#include "linux/source_tree.h"

#include <gtest/gtest.h>

#include "linux/child_environment.h"
#include "linux/copy_tracker.h"
#include "linux/mtools_commands.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::TempDir;
using test::WriteAll;

// Enough files in enough folders that directory order is not creation order.
void MakeTree(const fs::path& root) {
    // 6 folders, each with an inner folder of 25 files and one long Chinese name, plus top.txt and
    // an empty folder: 6 × 26 + 1 = 157 files.
    for (int d = 0; d < 6; ++d) {
        const fs::path folder = root / ("folder-" + std::to_string(d)) / "inner";
        for (int f = 0; f < 25; ++f) {
            // 7 and 25 share no factor, so f * 7 % 25 gives each of 0..24 once, in the scrambled
            // order file-0, file-7, file-14, file-21, file-3 and so on.
            WriteAll(folder / ("file-" + std::to_string(f * 7 % 25) + ".dat"),
                     std::string(static_cast<std::size_t>(f * 1000 + d), 'x'));
        }
        WriteAll(root / ("folder-" + std::to_string(d)) / "长文件名说明文档.txt", "中文");
    }
    WriteAll(root / "top.txt", "top");
    fs::create_directories(root / "empty");
}

TEST(SourceTreeTest, MissingPartsAreListedInTheirOrder) {
    TempDir dir;
    // An empty folder lacks all five parts, listed in this fixed order; after two are removed,
    // only those two are listed, still in that order.
    EXPECT_EQ(MissingSourceParts(dir.path()),
              (std::vector<std::string>{"isolinux/isolinux.cfg", "isolinux/initrd.gz",
                                        "isolinux/menu.c32", "server", "linux"}));
    test::MakeSampleTree(dir.path());
    EXPECT_TRUE(MissingSourceParts(dir.path()).empty());
    fs::remove(dir / "isolinux/initrd.gz");
    fs::remove_all(dir / "linux");
    EXPECT_EQ(MissingSourceParts(dir.path()),
              (std::vector<std::string>{"isolinux/initrd.gz", "linux"}));
}

TEST(SourceTreeTest, McopyNamesEntriesInScanOrderSoTheTrackerCountsEveryByte) {
    TempDir dir;
    MakeTree(dir / "tree");
    const FolderScan scan = ScanFolder(dir / "tree");
    // The empty folder adds no file to the count.
    EXPECT_EQ(scan.files, 6u * 26u + 1u);
    test::MakeFatImage(dir / "fat.img", 64 * 1024 * 1024, {"-F", "32"});

    std::vector<std::string> sources;
    for (const std::string& name : scan.top_level)
        sources.push_back((dir / "tree" / name).string());
    CopyTracker tracker(scan.entries);
    std::vector<std::string> names;
    // Each line mcopy prints becomes a name through CopiedName. The names must match scan.entries
    // one for one and in order; only then does the tracker end at exactly the scan's file and byte
    // totals.
    const int code = RunChildByLine(McopyArgs((dir / "fat.img").string(), sources, "/", true),
                                    ChildEnvironment(), [&](std::string_view line) {
                                        names.emplace_back(CopiedName(line));
                                        tracker.Copying(CopiedName(line));
                                    });
    ASSERT_EQ(code, 0);
    ASSERT_EQ(names.size(), scan.entries.size());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], scan.entries[i].name) << i;
    EXPECT_EQ(tracker.files(), scan.files);
    EXPECT_EQ(tracker.bytes(), scan.bytes);
}

TEST(SourceTreeTest, SpaceNeededCoversWhatMcopyTakesWithoutWastingMuch) {
    TempDir dir;
    MakeTree(dir / "tree");
    const FolderScan scan = ScanFolder(dir / "tree");
    // The layouts are FAT32 with 1 and with 8 sectors per cluster, and FAT16 with 64.
    const std::pair<std::string, std::string> layouts[] = {{"32", "1"}, {"32", "8"}, {"16", "64"}};
    for (const auto& [fat, cluster_sectors] : layouts) {
        const fs::path image = dir / "fat.img";
        test::MakeFatImage(image, 300 * 1024 * 1024, {"-F", fat, "-s", cluster_sectors});
        // The cluster size is sectors × 512 bytes: "8" gives 4096 and "64" gives 32768.
        const std::uint32_t cluster = static_cast<std::uint32_t>(std::stoul(cluster_sectors)) * 512;
        const auto before = ParseFreeBytes(RunTool(MdirArgs(image.string(), "/")).text);
        RunTool({"mmd", "-i", image.string(), "::/copy"});
        std::vector<std::string> sources;
        for (const std::string& name : scan.top_level)
            sources.push_back((dir / "tree" / name).string());
        RunTool(McopyArgs(image.string(), sources, "/copy/", true));
        const auto after = ParseFreeBytes(RunTool(MdirArgs(image.string(), "/")).text);
        ASSERT_TRUE(before && after);
        // Free space is read on the root both times, so the clusters of the new /copy folder
        // itself count in the space used.
        const std::uint64_t used = *before - *after;
        const std::uint64_t estimate = SpaceNeeded(scan, cluster);
        EXPECT_GE(estimate, used) << "cluster " << cluster;
        // The estimate may not fall short, and may exceed the measured use by at most a quarter: a
        // use of 4,000,000 bytes allows up to 5,000,000.
        EXPECT_LE(estimate, used + used / 4) << "cluster " << cluster;
    }
}

TEST(SourceTreeTest, FolderBytesCountsLongNameRecords) {
    // Even an empty folder takes one whole cluster. With 14 names: 2 dot entries + 28 records = 30
    // × 32 = 960 bytes, which rounds up to two 512-byte clusters.
    EXPECT_EQ(FolderBytes({}, 512), 512u);
    // 2 dot entries + 14 names of one short and one long record each.
    EXPECT_EQ(FolderBytes(std::vector<std::string>(14, "a.txt"), 512), 1024u);
    // 13 UTF-16 units fit one long-name record, 14 need two.
    EXPECT_EQ(FolderBytes({std::string(13, 'a')}, 32), 4u * 32u);
    // Each count is 2 dot entries + 1 short record + the long records: 13 characters need one long
    // record (4 × 32), 14 need two (5 × 32).
    EXPECT_EQ(FolderBytes({std::string(14, 'a')}, 32), 5u * 32u);
    // The name is 8 UTF-16 units, so one long record is enough.
    EXPECT_EQ(FolderBytes({"安装说明.txt"}, 32), 4u * 32u);
    EXPECT_EQ(ClusterRounded(0, 4096), 0u);
    EXPECT_EQ(ClusterRounded(1, 4096), 4096u);
    // Sizes round up to whole clusters, and zero stays zero.
    EXPECT_EQ(ClusterRounded(4097, 4096), 8192u);
}

}  // namespace
}  // namespace brinlo::linux_port
