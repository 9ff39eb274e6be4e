// Files added at exact paths join the layout: a file the tree has takes the
// new source and stays its step's to copy; new folders and what goes in
// them are the ones to place.
#include "linux/boot/placed_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brinlo::linux_port {
namespace {

// Checks PlaceFiles, which merges given entries into a layout and returns the ones no tree step
// copies, and PlacedLayout, which totals a list of entries. Each case starts from the same
// three-entry tree layout and compares both the returned paths and the layout's paths afterwards.
std::vector<std::string> Paths(const std::vector<DriveEntry>& entries) {
    std::vector<std::string> paths;
    for (const DriveEntry& entry : entries) paths.emplace_back(entry.drive_path);
    return paths;
}

struct Case {
    const char* name;
    std::vector<DriveEntry> files;
    std::vector<std::string> placed;
    std::vector<std::string> layout_after;
};

// The tree as its steps copy it: a configuration, the /isolinux folder and one module inside it.
DriveLayout TreeLayout() {
    DriveLayout layout;
    layout.entries = {{"/syslinux.cfg", "/src/isolinux.cfg", false, 10},
                      {"/isolinux", {}, true, 0},
                      {"/isolinux/menu.c32", "/src/menu.c32", false, 100}};
    return layout;
}

class PlaceFilesTest : public testing::TestWithParam<Case> {};

TEST_P(PlaceFilesTest, PlacesWhatNoStepWrites) {
    DriveLayout layout = TreeLayout();
    // PlaceFiles edits the layout in place and returns only what it must place itself.
    const auto placed = PlaceFiles(layout, GetParam().files);
    EXPECT_EQ(Paths(placed), GetParam().placed);
    // Per the cases, /ISOLINUX/MENU.C32 matches the tree's /isolinux/menu.c32 regardless of case
    // and takes its position with nothing placed. A new file in a tree folder is left to that
    // folder's step. Given or implied folders are added once each, parents before children.
    EXPECT_EQ(Paths(layout.entries), GetParam().layout_after);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, PlaceFilesTest, testing::Values(
    Case{"NewFolderOnTheWay", {{"/sub/deep/menu.c32", "/m", false, 5}},
         {"/sub", "/sub/deep", "/sub/deep/menu.c32"},
         {"/syslinux.cfg", "/isolinux", "/isolinux/menu.c32", "/sub", "/sub/deep",
          "/sub/deep/menu.c32"}},
    Case{"ReplacesAFileOfTheTreeInPlace", {{"/ISOLINUX/MENU.C32", "/m", false, 5}},
         {},
         {"/syslinux.cfg", "/isolinux", "/ISOLINUX/MENU.C32"}},
    Case{"NewFileInAFolderOfTheTreeIsItsStepsToCopy", {{"/isolinux/libutil.c32", "/l", false, 5}},
         {},
         {"/syslinux.cfg", "/isolinux", "/isolinux/menu.c32", "/isolinux/libutil.c32"}},
    Case{"FoldersGivenAreMadeOnce",
         {{"/EFI", {}, true, 0}, {"/EFI/BOOT", {}, true, 0}, {"/EFI/BOOT/BOOTX64.EFI", "/e", false, 5}},
         {"/EFI", "/EFI/BOOT", "/EFI/BOOT/BOOTX64.EFI"},
         {"/syslinux.cfg", "/isolinux", "/isolinux/menu.c32", "/EFI", "/EFI/BOOT",
          "/EFI/BOOT/BOOTX64.EFI"}}),
    [](const testing::TestParamInfo<Case>& p) { return p.param.name; });
// clang-format on

TEST(PlacedLayoutTest, CountsFilesNotFolders) {
    // A folder plus files of 3 and 4 bytes gives 2 files and 7 bytes, while the entries still
    // count the folder, making 3.
    const DriveLayout part = PlacedLayout(
        {{"/EFI", {}, true, 0}, {"/EFI/a", "/a", false, 3}, {"/EFI/b", "/b", false, 4}});
    EXPECT_EQ(part.files, 2u);
    EXPECT_EQ(part.bytes, 7u);
    EXPECT_EQ(part.entries.size(), 3u);
}

}  // namespace
}  // namespace brinlo::linux_port
