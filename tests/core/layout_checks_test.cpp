/*
 * Checks the arithmetic and target checks run on a planned drive layout, using entries built by
 * hand and target lookups given as lambdas over maps, so no disk is touched. ClustersNeeded rounds
 * every file and every folder's directory records up to whole clusters, KindConflicts reports
 * paths whose kind differs on the target, and MissingOrShort lists what a written drive lacks. It
 * also checks the fault and missing-path messages, which group by kind and name five of each.
 */
#include "core/layout_checks.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace brinlo {
namespace {

// Fields in order: drive path, source, whether it is a folder, size in bytes; folders carry size
// 0.
DriveEntry Folder(std::string drive_path, std::string source = "src") {
    return {std::move(drive_path), source, true, 0};
}

DriveEntry File(std::string drive_path, std::uint64_t size, std::string source = "src") {
    return {std::move(drive_path), source, false, size};
}

// Overlapping matches count, as the search resumes one byte past each hit.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos;
         pos = text.find(part, pos + 1)) {
        ++count;
    }
    return count;
}

TEST(DescribeFaultsTest, NothingToSayWithoutFaults) { EXPECT_EQ(DescribeFaults({}), ""); }

// Four kinds give four lines; seven clashes name only the first five pairs, so F6 never appears.
TEST(DescribeFaultsTest, GroupsByKindNamingFiveOfEach) {
    std::vector<TreeFault> faults;
    for (int i = 1; i <= 7; ++i) {
        faults.push_back({TreeFaultKind::kClash, "server/F" + std::to_string(i),
                          "server/f" + std::to_string(i)});
    }
    faults.push_back(
        {TreeFaultKind::kBadName, "server/a:b.txt", {}, NameFault::kForbiddenCharacter});
    faults.push_back({TreeFaultKind::kMissingPart, "linux", {}});
    faults.push_back({TreeFaultKind::kBadName, "server/CON", {}, NameFault::kReservedDevice});
    faults.push_back({TreeFaultKind::kTooLarge, "server/big.iso", {}});
    const std::string text = DescribeFaults(faults);

    EXPECT_NE(text.find("缺少文件夹或文件：“linux”（共 1 个）"), std::string::npos) << text;
    EXPECT_NE(text.find("“server/a:b.txt”（含有"), std::string::npos) << text;
    EXPECT_NE(text.find("“server/CON”（是 Windows 保留的设备名"), std::string::npos) << text;
    EXPECT_NE(text.find("（共 2 个）"), std::string::npos) << text;
    EXPECT_NE(text.find("“server/F1”与“server/f1”"), std::string::npos) << text;
    EXPECT_NE(text.find("“server/F5”与“server/f5” 等共 7 个"), std::string::npos) << text;
    EXPECT_EQ(text.find("server/F6"), std::string::npos) << text;
    EXPECT_EQ(Count(text, "”与“"), 5u) << text;
    EXPECT_NE(text.find("文件超过 4 GiB（FAT32 单个文件上限）：“server/big.iso”"),
              std::string::npos);
    // One line each, in the order of the kinds.
    EXPECT_EQ(Count(text, "\n"), 4u) << text;
    EXPECT_LT(text.find("缺少"), text.find("FAT 不能保存"));
    EXPECT_LT(text.find("FAT 不能保存"), text.find("重名"));
    EXPECT_LT(text.find("重名"), text.find("4 GiB"));
}

// Each kind alone states its count of one; a clash with no other name reads as an entry already on
// the drive.
TEST(DescribeFaultsTest, SaysWhatEachKindMeans) {
    const std::vector<std::pair<TreeFault, std::string>> cases{
        {{TreeFaultKind::kPathTooLong, "server/deep", {}}, "路径太长"},
        {{TreeFaultKind::kNotFileOrFolder, "server/pipe", {}}, "不是普通文件或文件夹"},
        {{TreeFaultKind::kUnreadable, "server/locked", {}}, "无法读取"},
        {{TreeFaultKind::kClash, "/els", {}}, "“/els”（U盘上已有同名的文件或文件夹）"},
        {{TreeFaultKind::kBadName, "a.", {}, NameFault::kTrailingDotOrBlank}, "以点或空格结尾"},
        {{TreeFaultKind::kBadName, "x", {}, NameFault::kTooLong}, "255"},
        {{TreeFaultKind::kBadName, "", {}, NameFault::kEmpty}, "名称为空"},
        {{TreeFaultKind::kBadName, "bad\xff\x01", {}, NameFault::kNotUtf8},
         "“bad\\xFF\\x01”（名称不是有效的 UTF-8 编码）"},
    };
    for (const auto& [fault, part] : cases) {
        const std::string text = DescribeFaults({fault});
        EXPECT_NE(text.find(part), std::string::npos) << text;
        EXPECT_NE(text.find("（共 1 个）"), std::string::npos) << text;
    }
}

TEST(ClustersNeededTest, RoundsFilesAndDirectoriesUpToClusters) {
    // The root directory counts though no entry names it, and the empty file takes no cluster.
    DriveLayout layout;
    // At 512 bytes each directory is still one cluster: the largest, the root and /els/server,
    // hold 6 records, 192 bytes.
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

TEST(ClustersNeededTest, CountsEveryLongNameRecordOfAFolder) {
    DriveLayout layout;
    layout.entries.push_back(Folder("/d"));
    // 20 names of 27 characters: 3 long-name records and the short entry each.
    for (char c = 'a'; c < 'a' + 20; ++c)
        layout.entries.push_back(File("/d/" + std::string(27, c), 0));
    // /d: (2 + 80) * 32 = 2624 bytes; the root: one name of 2 records.
    EXPECT_EQ(ClustersNeeded(layout, 512), 6u + 1);
    // At 4096 the 2624 bytes of /d fit one cluster, and the root takes one more.
    EXPECT_EQ(ClustersNeeded(layout, 4096), 1u + 1);
    // An empty layout needs nothing, not even a cluster for the root.
    EXPECT_EQ(ClustersNeeded(DriveLayout{}, 4096), 0u);
}

TEST(KindConflictsTest, ReportsTheOtherKindOnTheTarget) {
    DriveLayout layout;
    layout.entries = {Folder("/els", ""),  Folder("/els/server"),  File("/syslinux.cfg", 10),
                      Folder("/isolinux"), File("/isolinux/x", 1), File("/ldlinux.sys", 5, "")};
    // /els, /syslinux.cfg and /ldlinux.sys have the other kind on the target; /isolinux and
    // /isolinux/x match, and /els/server is absent, which is no conflict.
    const std::map<std::string, EntryKind> target{{"/els", EntryKind::kFile},
                                                  {"/syslinux.cfg", EntryKind::kFolder},
                                                  {"/isolinux", EntryKind::kFolder},
                                                  {"/isolinux/x", EntryKind::kFile},
                                                  {"/ldlinux.sys", EntryKind::kFolder}};
    const auto conflicts = KindConflicts(layout, [&target](const std::string& path) {
        const auto it = target.find(path);
        return it == target.end() ? EntryKind::kNone : it->second;
    });
    std::vector<std::string> paths;
    for (const TreeFault& fault : conflicts) {
        EXPECT_EQ(fault.kind, TreeFaultKind::kClash);
        // No other name: these are the faults DescribeFaults words as an entry of the other kind
        // already on the target.
        EXPECT_TRUE(fault.other.empty());
        paths.push_back(fault.path);
    }
    // Results follow the layout's order, not the target map's.
    EXPECT_EQ(paths, (std::vector<std::string>{"/els", "/syslinux.cfg", "/ldlinux.sys"}));
}

TEST(MissingOrShortTest, NamesWhatTheDriveLacksInLayoutOrder) {
    DriveLayout layout;
    layout.entries = {Folder("/els", ""),        Folder("/els/server"),
                      File("/els/server/a", 10), File("/els/server/b", 20),
                      File("/els/server/c", 30), Folder("/els/linux"),
                      File("/syslinux.cfg", 5),  File("/ldlinux.sys", 65536, "")};
    // /els is absent, b has 19 bytes of 20, and c is a folder where a file goes; /els/linux passes
    // though its size differs, as a folder's size is not compared. /ldlinux.sys is absent from the
    // map yet not expected in the list. The list keeps the layout's order.
    const std::map<std::string, FoundEntry> target{
        {"/els/server", {true, 0}},     {"/els/server/a", {false, 10}},
        {"/els/server/b", {false, 19}}, {"/els/server/c", {true, 0}},
        {"/els/linux", {true, 4096}},   {"/syslinux.cfg", {false, 5}}};
    const auto missing = MissingOrShort(layout, [&target](const std::string& path) {
        const auto it = target.find(path);
        return it == target.end() ? std::nullopt : std::optional<FoundEntry>(it->second);
    });
    EXPECT_EQ(missing, (std::vector<std::string>{"/els", "/els/server/b", "/els/server/c"}));
}

// Seven paths name the first five, then 等共 7 个.
TEST(DescribeMissingTest, NamesFiveAndTheCount) {
    EXPECT_EQ(DescribeMissing({}), "");
    const std::string two = DescribeMissing({"/a", "/b"});
    EXPECT_NE(two.find("“/a”、“/b”（共 2 个）"), std::string::npos) << two;
    const std::string seven = DescribeMissing({"/1", "/2", "/3", "/4", "/5", "/6", "/7"});
    EXPECT_NE(seven.find("“/5” 等共 7 个"), std::string::npos) << seven;
    EXPECT_EQ(seven.find("/6"), std::string::npos) << seven;
}

}  // namespace
}  // namespace brinlo
