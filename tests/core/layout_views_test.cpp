// Each step's share of the layout, the drive-to-be as the loader reads it,
// and the space check, on a small tree in a scratch folder, walked as the
// walk in memory tells of it.
#include "core/layout_views.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "core/target_fit.h"
#include "tests/support/memory_walk.h"
#include "tests/support/scratch_files.h"

namespace brinlo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;
using test::WriteAll;

// Writes six small files under root and records each in a MemoryWalk with its byte count, so the
// planner sees the tree through the walk. The walk holds sizes alone, so any content a reader
// returns must come from the files written here. The rules name /ldlinux.sys, which the reader
// test below expects to read as nothing.
DriveLayout SampleLayout(const fs::path& root) {
    test::MemoryWalk walk;
    for (const auto& [path, content] : std::vector<std::pair<std::string, std::string>>{
             {"isolinux/isolinux.cfg", "UI menu.c32\n"},
             {"isolinux/initrd.gz", "initrd"},
             {"isolinux/menu.c32", "menu"},
             {"isolinux/help/f1.txt", "help"},
             {"server/pool/a.rpm", "package"},
             {"linux/vmlinuz", "kernel"}}) {
        WriteAll(root / path, content);
        walk.File(root / path, content.size());
    }
    return PlanDriveLayout(root, walk, BuildSteps(),
                           LayoutRules{{{"/ldlinux.sys", 65536}}, true, 0, "", false, {}});
}

// Turns each entry into its drive path and adds a trailing slash for folders, so the expected
// lists can tell the folder "/els/" apart from a file.
std::vector<std::string> Paths(const DriveLayout& layout) {
    std::vector<std::string> paths;
    for (const DriveEntry& entry : layout.entries) {
        paths.push_back(std::string(entry.drive_path).append(entry.folder ? "/" : ""));
    }
    return paths;
}

TEST(StepLayoutTest, EachStepOwnsWhatItWrites) {
    TempDir dir;
    const DriveLayout layout = SampleLayout(dir.path());
    ASSERT_TRUE(layout.faults.empty());
    // The expected shares overlap: "/els/" belongs to both the server step and the linux step,
    // each carrying the parent folder it writes into, while the loader step owns nothing.
    const std::vector<std::pair<StepRole, std::vector<std::string>>> cases{
        {StepRole::kConfiguration, {"/syslinux.cfg"}},
        {StepRole::kMenuModule, {"/menu.c32"}},
        {StepRole::kServerFolder,
         {"/els/", "/els/server/", "/els/server/pool/", "/els/server/pool/a.rpm"}},
        {StepRole::kLinuxFolder, {"/els/", "/els/linux/", "/els/linux/vmlinuz"}},
        {StepRole::kLoader, {}},
    };
    for (const auto& [role, expected] : cases) {
        const DriveLayout part = StepLayout(layout, StepFor(role));
        std::vector<std::string> paths = Paths(part);
        // Sorted because only the set of paths is checked, not the order the layout keeps them in.
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, expected) << StepFor(role).target;
    }
    // The boot folder is checked by totals: four files of 12 + 6 + 4 + 4 = 26 bytes, the nested
    // help file included.
    const DriveLayout boot = StepLayout(layout, StepFor(StepRole::kBootFolder));
    EXPECT_EQ(boot.files, 4u);
    EXPECT_EQ(boot.bytes, std::string("UI menu.c32\ninitrdmenuhelp").size());
}

TEST(LayoutReaderTest, ReadsTheDriveToBeWhateverTheCase) {
    TempDir dir;
    // Lookups fold case, so "/SYSLINUX.CFG" and "/Isolinux/Help/F1.TXT" reach files written in
    // lower case, and /syslinux.cfg reads back the text of isolinux.cfg.
    const DriveReader read = LayoutReader(SampleLayout(dir.path()));
    EXPECT_EQ(read("/syslinux.cfg"), "UI menu.c32\n");
    EXPECT_EQ(read("/SYSLINUX.CFG"), "UI menu.c32\n");
    EXPECT_EQ(read("/Isolinux/Help/F1.TXT"), "help");
    EXPECT_EQ(read("/isolinux/missing.cfg"), std::nullopt);
    EXPECT_EQ(read("/ldlinux.sys"), std::nullopt) << "the tools write it, not the steps";
    EXPECT_EQ(read("/isolinux"), std::nullopt) << "a folder is no file";
}

// Paths added folder by folder and out of order, more than the table was
// sized for: each key finds every number added under it, whatever the
// spelling, the folder's part folded once or afresh.
TEST(DrivePathTableTest, FindsEachPathByItsKeyAsItGrows) {
    // The first six paths mix a missing leading slash, a doubled slash, a trailing dot and space,
    // and the bare root. The test asks nothing of how DrivePathKey spells these, only that the
    // table agrees with it.
    std::vector<std::string> paths = {
        "/ldlinux.sys", "/EFI/BOOT/bootx64.efi", "/a/b/c. ", "a/b/d", "/a//b/e", "/"};
    for (int folder = 0; folder < 40; ++folder) {
        for (int file = 0; file < 3; ++file) {
            paths.push_back("/server/Part-" + std::to_string(folder) + "/file-" +
                            std::to_string(file) + ".txt");
        }
    }
    paths.push_back("/SERVER/part-7/FILE-1.TXT");  // the same key as an earlier one
    paths.push_back("/efi/boot/BOOTX64.EFI");
    // 40 folders of 3 files plus the 8 other paths make 128 numbers, far more than the 4 the table
    // starts with.
    DrivePathTable table(4);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        table.Add(paths[i], static_cast<std::uint32_t>(i));
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string key = DrivePathKey(paths[i]);
        std::vector<std::size_t> same;
        for (std::size_t j = 0; j < paths.size(); ++j) {
            if (DrivePathKey(paths[j]) == key) same.push_back(j);
        }
        std::vector<std::size_t> found;
        // ForEach may also hand back numbers filed under other keys, so the callback keeps only
        // those whose path has this key. Comparing with the full list then catches any number that
        // was missed or reported twice.
        table.ForEach(key, [&](std::uint32_t number) {
            if (DrivePathKey(paths[number]) == key) found.push_back(number);
        });
        std::ranges::sort(found);
        EXPECT_EQ(found, same) << paths[i];
    }
    // No path was added under this key, so every number ForEach yields belongs to another key and
    // the count stays at 0.
    std::size_t strangers = 0;
    table.ForEach(DrivePathKey("/server/part-99/file-0.txt"), [&](std::uint32_t number) {
        if (DrivePathKey(paths[number]) == DrivePathKey("/server/part-99/file-0.txt")) ++strangers;
    });
    EXPECT_EQ(strangers, 0u);
}

TEST(CheckSpaceTest, NamesBothFiguresWhenTheTreeDoesNotFit) {
    TempDir dir;
    const DriveLayout layout = SampleLayout(dir.path());
    // The bytes needed, rounded up to whole 4096-byte clusters. With exactly this much free space
    // the tree fits, and one byte less is refused.
    const std::uint64_t needed = ClustersNeeded(layout, 4096) * 4096;
    EXPECT_TRUE(CheckSpace(layout, 4096, needed, "R:"));
    const auto refused = CheckSpace(layout, 4096, needed - 1, "R:");
    ASSERT_FALSE(refused);
    // The refusal names the drive, "R:", ahead of its message text.
    EXPECT_NE(refused.error().find("R: 空间不足"), std::string::npos) << refused.error();
    // needed is a multiple of 4096 and therefore of 1024, so the KiB figure is whole: 10 clusters
    // are 40960 bytes, shown as "40.0 KiB".
    EXPECT_NE(refused.error().find(std::to_string(needed / 1024) + ".0 KiB"), std::string::npos)
        << refused.error();
}

}  // namespace
}  // namespace brinlo
