/*
 * Tests the checks that fit a planned drive layout to a target. ClustersNeeded is compared with
 * counts worked out by hand: each file's data clusters, plus each directory's clusters, where
 * every record is 32 bytes and long names take extra records. KindConflicts and MissingOrShort get
 * a lookup lambda over a map that answers what the target holds at each path, so no real drive is
 * read. Expected paths come in layout order.
 */
#include "core/target_fit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace brinlo {
namespace {

// Folders always carry size 0; the source argument lets a case pass an empty one, as /els does.
DriveEntry Folder(std::string drive_path, std::string source = "src") {
    return MakeDriveEntry(drive_path, source, true, 0);
}

// A file entry of the given size, with the same default source as Folder.
DriveEntry File(std::string drive_path, std::uint64_t size, std::string source = "src") {
    return MakeDriveEntry(drive_path, source, false, size);
}

TEST(ClustersNeededTest, RoundsFilesAndDirectoriesUpToClusters) {
    DriveLayout layout;
    layout.entries = {
        Folder("/els", ""),           Folder("/els/server"),  File("/els/server/readme.txt", 1000),
        File("/els/server/empty", 0), File("/big.bin", 5000), File("/ldlinux.sys", 65536, "")};
    // Files 1 + 0 + 2 + 16. Directories, in records of 32 bytes: the root
    // holds els, big.bin and ldlinux.sys, 2 each; /els ".", ".." and
    // server; /els/server ".", "..", readme.txt and empty: one cluster each.
    EXPECT_EQ(ClustersNeeded(layout, 4096), 19u + 3);
    // Files 2 + 0 + 10 + 128; the directories still one cluster each.
    EXPECT_EQ(ClustersNeeded(layout, 512), 140u + 3);
}

// Each 27-character name takes 3 records because one record holds 13 units and 27 is more than 2 ×
// 13; at 512 bytes a cluster, /d's 2624 bytes come to 5.125 clusters, rounded up to 6.
TEST(ClustersNeededTest, CountsEveryLongNameRecordOfAFolder) {
    DriveLayout layout;
    layout.entries.push_back(Folder("/d"));
    // 20 names of 27 characters: 3 long-name records and the short entry each.
    for (char c = 'a'; c < 'a' + 20; ++c)
        layout.entries.push_back(File("/d/" + std::string(27, c), 0));
    // /d: (2 + 80) * 32 = 2624 bytes; the root: one name of 2 records.
    EXPECT_EQ(ClustersNeeded(layout, 512), 6u + 1);
    // At 4096 bytes a cluster, /d's 2624 bytes fit in one; the files are empty and add no data
    // clusters.
    EXPECT_EQ(ClustersNeeded(layout, 4096), 1u + 1);
    // An empty layout needs no clusters, not even one for the root.
    EXPECT_EQ(ClustersNeeded(DriveLayout{}, 4096), 0u);
}

TEST(KindConflictsTest, ReportsTheOtherKindOnTheTarget) {
    DriveLayout layout;
    layout.entries = {Folder("/els", ""),  Folder("/els/server"),  File("/syslinux.cfg", 10),
                      Folder("/isolinux"), File("/isolinux/x", 1), File("/ldlinux.sys", 5, "")};
    const std::map<std::string, EntryKind> target{{"/els", EntryKind::kFile},
                                                  {"/syslinux.cfg", EntryKind::kFolder},
                                                  {"/isolinux", EntryKind::kFolder},
                                                  {"/isolinux/x", EntryKind::kFile},
                                                  {"/ldlinux.sys", EntryKind::kFolder}};
    // The lookup answers kNone for any path the map lacks, such as /els/server, and that gives no
    // fault.
    const auto conflicts = KindConflicts(layout, [&target](const std::string& path) {
        const auto it = target.find(path);
        return it == target.end() ? EntryKind::kNone : it->second;
    });
    std::vector<std::string> paths;
    for (const TreeFault& fault : conflicts) {
        EXPECT_EQ(fault.kind, TreeFaultKind::kClash);
        // Each fault here is a clash and names no second path.
        EXPECT_TRUE(fault.other.empty());
        paths.push_back(fault.path);
    }
    // /isolinux and /isolinux/x match the target's kind, so only the three mismatched paths come
    // back, in layout order.
    EXPECT_EQ(paths, (std::vector<std::string>{"/els", "/syslinux.cfg", "/ldlinux.sys"}));
}

TEST(MissingOrShortTest, NamesWhatTheDriveLacksInLayoutOrder) {
    DriveLayout layout;
    layout.entries = {Folder("/els", ""),        Folder("/els/server"),
                      File("/els/server/a", 10), File("/els/server/b", 20),
                      File("/els/server/c", 30), Folder("/els/linux"),
                      File("/syslinux.cfg", 5),  File("/ldlinux.sys", 65536, "")};
    // Matching the layout, the first field is true for folders and the second is a size.
    const std::map<std::string, FoundEntry> target{
        {"/els/server", {true, 0}},     {"/els/server/a", {false, 10}},
        {"/els/server/b", {false, 19}}, {"/els/server/c", {true, 0}},
        {"/els/linux", {true, 4096}},   {"/syslinux.cfg", {false, 5}}};
    const auto missing = MissingOrShort(layout, [&target](const std::string& path) {
        const auto it = target.find(path);
        return it == target.end() ? std::nullopt : std::optional<FoundEntry>(it->second);
    });
    // /els is absent, b holds 19 of its 20 bytes, and c is found as a folder; /els/linux's size of
    // 4096 is not held against a folder, and /ldlinux.sys is not found either yet is not expected
    // in the list.
    EXPECT_EQ(missing, (std::vector<std::string>{"/els", "/els/server/b", "/els/server/c"}));
}

}  // namespace
}  // namespace brinlo
