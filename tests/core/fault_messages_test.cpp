/*
 * Checks the Chinese messages built from tree faults and missing paths. DescribeFaults puts each
 * kind under its own heading, one line each in a fixed order, names at most five entries and then
 * the total, and writes paths in the style it is given, '/' by default. DescribeMissing follows
 * the same five-and-total rule for a plain list. The tests search for fragments instead of
 * comparing whole texts, so wording around them may change.
 */
#include "core/fault_messages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace brinlo {
namespace {

// Counts overlapping matches too, since each search resumes one byte after the last hit:
// Count("aaa", "aa") is 2.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos;
         pos = text.find(part, pos + 1)) {
        ++count;
    }
    return count;
}

TEST(DescribeFaultsTest, NothingToSayWithoutFaults) { EXPECT_EQ(DescribeFaults({}), ""); }

// Seven clashes, two bad names, one missing part and one large file: four kinds, so four lines.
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
    // Only the first five clash pairs are named, then the total of seven.
    EXPECT_NE(text.find("“server/F5”与“server/f5” 等共 7 个"), std::string::npos) << text;
    EXPECT_EQ(text.find("server/F6"), std::string::npos) << text;
    // Each pair is joined once by 与, so five joins confirm five pairs named.
    EXPECT_EQ(Count(text, "”与“"), 5u) << text;
    EXPECT_NE(text.find("文件超过 4 GiB（FAT32 单个文件上限）：“server/big.iso”"),
              std::string::npos);
    // One line each, in the order of the kinds.
    EXPECT_EQ(Count(text, "\n"), 4u) << text;
    // Missing parts come first, then names FAT cannot hold, then clashes, then files over 4 GiB.
    EXPECT_LT(text.find("缺少"), text.find("FAT 不能保存"));
    EXPECT_LT(text.find("FAT 不能保存"), text.find("重名"));
    EXPECT_LT(text.find("重名"), text.find("4 GiB"));
}

// A clash with no other name means the target holds a folder where a file goes or the reverse; it
// gets a heading apart from two names merging, hence two lines.
TEST(DescribeFaultsTest, AFolderWhereAFileGoesIsNoNameClash) {
    const std::string text = DescribeFaults({{TreeFaultKind::kClash, "/syslinux.cfg", {}},
                                             {TreeFaultKind::kClash, "server/A", "server/a"}});
    EXPECT_NE(text.find("目标上已有同名的文件夹或文件，而要写入的正好是另一种"), std::string::npos)
        << text;
    // Each under its own heading, the merge of two names and the target's entry.
    EXPECT_EQ(Count(text, "\n"), 2u) << text;
    EXPECT_LT(text.find("在 FAT 上会重名"), text.find("server/A")) << text;
    EXPECT_GT(text.find("/syslinux.cfg"), text.find("要写入的正好是另一种")) << text;
}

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
    // Each kind alone still states its count of one. Bytes that are not UTF-8 are shown as \x
    // escapes with upper-case hex.
    for (const auto& [fault, part] : cases) {
        const std::string text = DescribeFaults({fault});
        EXPECT_NE(text.find(part), std::string::npos) << text;
        EXPECT_NE(text.find("（共 1 个）"), std::string::npos) << text;
    }
}

// Windows users read "\\" and the drive's letter; a link's target is the
// system's own path and stays as it is.
TEST(DescribeFaultsTest, ShowsPathsInTheStyleAsked) {
    // Windows style: '\\' separates parts and absolute paths gain the drive letter.
    const PathStyle windows{'\\', "F:"};
    const std::vector<std::pair<TreeFault, std::string>> cases{
        {{TreeFaultKind::kBadName, "server/a/b?c", {}, NameFault::kForbiddenCharacter},
         "“server\\a\\b?c”"},
        {{TreeFaultKind::kClash, "/syslinux.cfg", {}}, "“F:\\syslinux.cfg”"},
        {{TreeFaultKind::kClash, "server/A", "server/a"}, "“server\\A”与“server\\a”"},
    };
    // Every fragment must appear in the Windows form and be absent from the default form; relative
    // paths get no drive letter, while /syslinux.cfg becomes F:\syslinux.cfg.
    for (const auto& [fault, part] : cases) {
        const std::string text = DescribeFaults({fault}, windows);
        EXPECT_NE(text.find(part), std::string::npos) << text;
        EXPECT_EQ(DescribeFaults({fault}).find(part), std::string::npos) << "Linux keeps '/'";
    }
    const std::string link =
        DescribeFaults({{TreeFaultKind::kLinkOutside, "server/l", "C:\\x/y"}}, windows);
    // The link's own path is converted and shown unquoted, its target in brackets as written.
    EXPECT_NE(link.find("server\\l（指向 C:\\x/y）"), std::string::npos) << link;
}

// No paths give an empty string; two are separated by 、 and followed by their total.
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
