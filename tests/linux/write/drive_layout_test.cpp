// The layout walked from small trees in a scratch folder, through the
// Linux walk.
#include "core/drive_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "linux/write/source_walk.h"
#include "tests/support/scratch_files.h"

#if defined(__unix__)
#include <sys/stat.h>
#endif

namespace brinlo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;
using test::WriteAll;

// The one file the rules add, kept as a constant because BaseRules and the expected layout both
// name it.
const std::string kLdlinuxSys = "/ldlinux.sys";

// The parts BuildSteps() copies, each with a little content.
void WriteBaseTree(const fs::path& root) {
    // The contents fix the sizes the totals test adds up: isolinux.cfg is 14 bytes, initrd.gz 6,
    // menu.c32 4, readme.txt 6, kernel 7.
    WriteAll(root / "isolinux/isolinux.cfg", "default linux\n");
    WriteAll(root / "isolinux/initrd.gz", "initrd");
    WriteAll(root / "isolinux/menu.c32", "menu");
    WriteAll(root / "server/readme.txt", "server");
    WriteAll(root / "linux/kernel", "kernel!");
}

DriveLayout PlanOnDisk(const fs::path& root, const std::vector<Step>& steps,
                       const LayoutRules& rules) {
    // DiskWalk reads the real scratch folder, so these tests see what the file system reports, its
    // directory order included.
    linux_port::DiskWalk walk;
    return PlanDriveLayout(root, walk, steps, rules);
}

// Built positionally; the cases show these rules add /ldlinux.sys of 65536 bytes, use the drive
// prefix F:, demand UTF-8 names, follow links that leave the tree and set no limit on path length.
LayoutRules BaseRules() { return LayoutRules{{{kLdlinuxSys, 65536}}, true, 0, "F:", false, {}}; }

// The short words the expected lines are written in; a value outside the switch prints as ?.
std::string KindName(TreeFaultKind kind) {
    switch (kind) {
        case TreeFaultKind::kMissingPart:
            return "missing";
        case TreeFaultKind::kBadName:
            return "bad name";
        case TreeFaultKind::kClash:
            return "clash";
        case TreeFaultKind::kTooLarge:
            return "too large";
        case TreeFaultKind::kPathTooLong:
            return "too long";
        case TreeFaultKind::kNotFileOrFolder:
            return "not file or folder";
        case TreeFaultKind::kUnreadable:
            return "unreadable";
        case TreeFaultKind::kLinkOutside:
            return "link outside";
    }
    return "?";
}

// A fault as one line; a clash names its two sides in sorted order, as
// directory order decides which one comes first.
std::string Line(const TreeFault& fault) {
    std::string path = fault.path;
    std::string other = fault.other;
    // Only a clash between two source paths is reordered; an other side starting with /, a drive
    // or target path, stays second, as in clash isolinux/menu.c32 | /MENU.C32.
    if (fault.kind == TreeFaultKind::kClash && !other.starts_with('/') && other < path) {
        std::swap(path, other);
    }
    std::string line = KindName(fault.kind) + " " + path;
    if (!other.empty()) line += " | " + other;
    if (fault.name_fault != NameFault::kNone) {
        // The name fault is written as its enum number, so a BadName line matches only when the
        // kind of bad name agrees too.
        line += " #" + std::to_string(static_cast<int>(fault.name_fault));
    }
    return line;
}

std::vector<std::string> Lines(const std::vector<TreeFault>& faults) {
    std::vector<std::string> lines;
    for (const TreeFault& fault : faults) lines.push_back(Line(fault));
    // Sorted so the order in which the walk met the faults does not matter; expected lists are
    // sorted the same way before comparing.
    std::ranges::sort(lines);
    return lines;
}

std::string BadName(const std::string& path, NameFault fault) {
    // Goes through Line itself, so an expected bad-name line is formatted exactly as the layout's
    // fault would be.
    return Line({TreeFaultKind::kBadName, path, {}, fault});
}

std::vector<std::string> DrivePaths(const DriveLayout& layout) {
    std::vector<std::string> paths;
    for (const DriveEntry& entry : layout.entries) paths.emplace_back(entry.drive_path);
    return paths;
}

// Linear search by drive path; the pointer points into layout.entries and is null when no entry
// has that path.
const DriveEntry* Find(const DriveLayout& layout, const std::string& drive_path) {
    for (const DriveEntry& entry : layout.entries) {
        if (entry.drive_path == drive_path) return &entry;
    }
    return nullptr;
}

// The steps put isolinux.cfg (as /syslinux.cfg), initrd.gz and menu.c32 at the root, copy
// /isolinux whole, place server and linux under /els, and end with the added /ldlinux.sys: 14
// entries, each folder ahead of its contents.
TEST(PlanDriveLayoutTest, MapsEveryStepOntoTheDrive) {
    TempDir dir;
    WriteBaseTree(dir.path());
    WriteAll(dir / "isolinux/vesamenu.c32", "vesa");
    const DriveLayout layout = PlanOnDisk(dir.path(), BuildSteps(), BaseRules());
    EXPECT_TRUE(layout.faults.empty()) << testing::PrintToString(Lines(layout.faults));

    std::vector<std::string> paths = DrivePaths(layout);
    // The walk of /isolinux follows directory order, which the file system picks.
    ASSERT_EQ(paths.size(), 14u);
    // Positions 4 to 7 are the four files inside /isolinux; only their order depends on the file
    // system, so only that stretch is sorted.
    std::sort(paths.begin() + 4, paths.begin() + 8);
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "/syslinux.cfg", "/initrd.gz", "/menu.c32", "/isolinux",
                         "/isolinux/initrd.gz", "/isolinux/isolinux.cfg", "/isolinux/menu.c32",
                         "/isolinux/vesamenu.c32", "/els", "/els/server", "/els/server/readme.txt",
                         "/els/linux", "/els/linux/kernel", kLdlinuxSys}));
}

TEST(PlanDriveLayoutTest, RecordsSourcesSizesAndTotals) {
    TempDir dir;
    WriteBaseTree(dir.path());
    const DriveLayout layout = PlanOnDisk(dir.path(), BuildSteps(), BaseRules());
    ASSERT_TRUE(layout.faults.empty());
    // The tree has no file named syslinux.cfg: its source is isolinux/isolinux.cfg, and its 14
    // bytes are that file's size.
    const DriveEntry* cfg = Find(layout, "/syslinux.cfg");
    ASSERT_NE(cfg, nullptr);
    EXPECT_FALSE(cfg->folder);
    EXPECT_EQ(cfg->size, 14u);
    // fs::equivalent compares the files themselves, so the check does not depend on how SourceOf
    // spells the path.
    EXPECT_TRUE(fs::equivalent(layout.SourceOf(*cfg), dir / "isolinux/isolinux.cfg"));
    const DriveEntry* server = Find(layout, "/els/server");
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->folder);
    EXPECT_TRUE(fs::equivalent(layout.SourceOf(*server), dir / "server"));
    const DriveEntry* els = Find(layout, "/els");
    ASSERT_NE(els, nullptr);
    EXPECT_TRUE(els->folder);
    // /els has no folder in the source tree, so its source tail is empty.
    EXPECT_TRUE(els->source_tail.empty());
    const DriveEntry* ldlinux = Find(layout, kLdlinuxSys);
    ASSERT_NE(ldlinux, nullptr);
    // The added file has no source; its size comes from the rules.
    EXPECT_TRUE(ldlinux->source_tail.empty());
    EXPECT_EQ(ldlinux->size, 65536u);
    // Three single files and the same three again in /isolinux, then the
    // two folders' files; the tools' file is not copied from the source.
    EXPECT_EQ(layout.files, 8u);
    // The three root files twice, 2 * (14 + 6 + 4) = 48, plus readme.txt 6 and kernel 7: 61 bytes.
    EXPECT_EQ(layout.bytes, 2 * (14u + 6 + 4) + 6 + 7);
}

TEST(PlanDriveLayoutTest, WalksInDirectoryOrderEachFolderBeforeItsContents) {
    TempDir dir;
    WriteBaseTree(dir.path());
    // Nested folders and a non-ASCII name, so the order is checked at several depths.
    for (const char* file : {"b/1.txt", "b/c/2.txt", "b/c/d/3.txt", "e.txt", "f/4.txt", "f/g/5.txt",
                             "h.txt", "中文/说明.txt"}) {
        WriteAll(dir / "server" / file, file);
    }
    // An empty folder must still get an entry of its own.
    fs::create_directories(dir / "server/empty");
    std::vector<std::string> expected;
    // The standard recursive iterator over the same folder yields each folder before descending
    // into it, so both sides follow the same directory order.
    for (const auto& entry : fs::recursive_directory_iterator(dir / "server")) {
        expected.push_back("/els/server/" + fs::relative(entry.path(), dir / "server").string());
    }
    const DriveLayout layout = PlanOnDisk(dir.path(), BuildSteps(), BaseRules());
    ASSERT_TRUE(layout.faults.empty());
    std::vector<std::string> walked;
    for (const std::string& path : DrivePaths(layout)) {
        if (path.starts_with("/els/server/")) walked.push_back(path);
    }
    EXPECT_EQ(walked, expected);
}

// Three steps copy into the same /same/ target: one folder entry results holding all three files,
// and x.txt with X.TXT also yields one clash naming both source paths. Empty rules suffice here.
TEST(PlanDriveLayoutTest, StepsThatShareAFolderMergeIt) {
    TempDir dir;
    WriteAll(dir / "a/x.txt", "x");
    WriteAll(dir / "b/y.txt", "y");
    WriteAll(dir / "c/X.TXT", "X");
    const std::vector<Step> steps{
        {1, StepKind::kCopyFolder, StepRole::kServerFolder, "a", "/same/"},
        {2, StepKind::kCopyFolder, StepRole::kServerFolder, "b", "/same/"},
        {3, StepKind::kCopyFolder, StepRole::kServerFolder, "c", "/same/"}};
    const DriveLayout layout = PlanOnDisk(dir.path(), steps, {});
    EXPECT_EQ(DrivePaths(layout),
              (std::vector<std::string>{"/same", "/same/x.txt", "/same/y.txt", "/same/X.TXT"}));
    EXPECT_EQ(Lines(layout.faults),
              (std::vector<std::string>{Line({TreeFaultKind::kClash, "a/x.txt", "c/X.TXT"})}));
}

struct TreeCase {
    std::string name;
    std::function<void(const fs::path& root)> change;  // made to the base tree
    std::vector<std::string> faults;                   // as Lines() gives them
    // The default leaves BaseRules as they are; only cases that test a rule set one.
    std::function<void(LayoutRules&)> rules = [](LayoutRules&) {};
};

void PrintTo(const TreeCase& c, std::ostream* out) { *out << c.name; }

class TreeFaultsTest : public testing::TestWithParam<TreeCase> {};

TEST_P(TreeFaultsTest, ReportsWhatCannotBeCopied) {
    const TreeCase& c = GetParam();
    TempDir dir;
    WriteBaseTree(dir.path());
    // Runs after the base tree is written, so a case can remove or replace base files.
    c.change(dir.path());
    LayoutRules rules = BaseRules();
    c.rules(rules);
    const DriveLayout layout = PlanOnDisk(dir.path(), BuildSteps(), rules);
    std::vector<std::string> expected = c.faults;
    std::ranges::sort(expected);
    EXPECT_EQ(Lines(layout.faults), expected);
}

void Remove(const fs::path& path) { fs::remove_all(path); }

// A relative path of `units` characters (at least 8) in server/, in
// folders of 99 and a last part of at most 100.
std::string LongRelative(std::size_t units) {
    // Example: 400 units leaves 394 after server; (394 - 2) / 100 = 3 folders of a slash and 99
    // characters add 300, and the last part is 394 - 300 - 1 = 93, so 6 + 300 + 1 + 93 = 400.
    // Subtracting 2 keeps the last part between 1 and 100; the minimum of 8 units keeps left at 2
    // or more.
    std::string relative = "server";
    const std::size_t left = units - relative.size();
    const std::size_t folders = (left - 2) / 100;
    for (std::size_t i = 0; i < folders; ++i) relative += "/" + std::string(99, 'd');
    return relative + "/" + std::string(left - 100 * folders - 1, 'f');
}

// Each case runs against the full BuildSteps plan; an empty fault list means the change must pass
// cleanly.
const std::vector<TreeCase> kTreeCases {
    {"clean", [](const fs::path&) {}, {}},
        {"isolinux holds SYSLINUX.CFG",
         [](const fs::path& root) { WriteAll(root / "isolinux/SYSLINUX.CFG", "x"); },
         {}},
        {"no server folder",
         [](const fs::path& root) { Remove(root / "server"); },
         {"missing server"}},
        {"server is a file",
         [](const fs::path& root) {
             // A plain file where the server folder belongs is reported the same as an absent one.
             Remove(root / "server");
             WriteAll(root / "server", "not a folder");
         },
         {"missing server"}},
        {"menu.c32 is a folder",
         [](const fs::path& root) {
             Remove(root / "isolinux/menu.c32");
             // A folder in place of the file menu.c32 is reported missing.
             fs::create_directories(root / "isolinux/menu.c32");
         },
         {"missing isolinux/menu.c32"}},
        {"no isolinux folder",
         [](const fs::path& root) { Remove(root / "isolinux"); },
         {"missing isolinux", "missing isolinux/initrd.gz", "missing isolinux/isolinux.cfg",
          "missing isolinux/menu.c32"}},
        {"names FAT cannot hold",
         [](const fs::path& root) {
             // Each name breaks one FAT rule. For the folder dir:x only the folder is reported,
             // not inner.txt below it.
             for (const char* name : {"server/a:b.txt", "server/CON", "server/con.txt",
                                      "linux/LPT9.log", "server/notes ", "server/readme.",
                                      "server/bad\xff.txt", "server/dir:x/inner.txt"}) {
                 WriteAll(root / name, "x");
             }
         },
         {BadName("server/a:b.txt", NameFault::kForbiddenCharacter),
          BadName("server/CON", NameFault::kReservedDevice),
          BadName("server/con.txt", NameFault::kReservedDevice),
          BadName("linux/LPT9.log", NameFault::kReservedDevice),
          BadName("server/notes ", NameFault::kTrailingDotOrBlank),
          BadName("server/readme.", NameFault::kTrailingDotOrBlank),
          BadName("server/bad\xff.txt", NameFault::kNotUtf8),
          BadName("server/dir:x", NameFault::kForbiddenCharacter)}},
        {"names that are not UTF-8, allowed",
         [](const fs::path& root) { WriteAll(root / "server/bad\xff.txt", "x"); },
         {},
         [](LayoutRules& rules) { rules.require_utf8 = false; }},
        {"names the same on FAT",
         [](const fs::path& root) {
             // Pairs that differ only in case or by a trailing blank or dot, in Latin, Greek and
             // full-width letters; README.TXT pairs with the base readme.txt. A trailing blank or
             // dot is reported twice, as a clash and as a bad name, and for the folder ΑΒΓ only
             // the folder is named.
             WriteAll(root / "server/README.TXT", "x");
             WriteAll(root / "linux/notes ", "x");
             WriteAll(root / "linux/notes", "x");
             WriteAll(root / "linux/sub/Ä", "x");
             WriteAll(root / "linux/sub/ä", "x");
             WriteAll(root / "linux/sub/ΑΒΓ/x", "x");
             WriteAll(root / "linux/sub/αβγ", "x");
             WriteAll(root / "linux/sub/ＡＢ", "x");
             WriteAll(root / "linux/sub/ａｂ", "x");
             WriteAll(root / "linux/sub/readme.", "x");
             WriteAll(root / "linux/sub/readme", "x");
         },
         {"clash server/README.TXT | server/readme.txt", "clash linux/notes | linux/notes ",
          BadName("linux/notes ", NameFault::kTrailingDotOrBlank),
          "clash linux/sub/Ä | linux/sub/ä", "clash linux/sub/ΑΒΓ | linux/sub/αβγ",
          "clash linux/sub/ＡＢ | linux/sub/ａｂ", "clash linux/sub/readme | linux/sub/readme.",
          BadName("linux/sub/readme.", NameFault::kTrailingDotOrBlank)}},
        {"a file the tools add",
         [](const fs::path& root) { WriteAll(root / "isolinux/LDLINUX.SYS", "x"); },
         {"clash isolinux/menu.c32 | /MENU.C32",
          "clash isolinux/LDLINUX.SYS | /isolinux/ldlinux.sys"},
         [](LayoutRules& rules) {
             // Added files clash with source files landing at the same path up to case: /MENU.C32
             // meets menu.c32 copied to the root, /isolinux/ldlinux.sys meets
             // isolinux/LDLINUX.SYS.
             rules.added_files.emplace_back("/MENU.C32", 100);
             rules.added_files.emplace_back("/isolinux/ldlinux.sys", 100);
         }},
        {"files of 4 GiB",
         [](const fs::path& root) {
             WriteAll(root / "server/big.iso", "");
             // 4 << 30 is 4294967296 bytes, one past the largest FAT file size; the next file, a
             // byte smaller, is accepted.
             fs::resize_file(root / "server/big.iso", std::uint64_t{4} << 30);
             WriteAll(root / "server/fits.iso", "");
             fs::resize_file(root / "server/fits.iso", (std::uint64_t{4} << 30) - 1);
         },
         {"too large server/big.iso"}},
        {"long paths and no limit",
         [](const fs::path& root) { WriteAll(root / LongRelative(400), "x"); },
         {}},
        {"links to a file and to a folder",
         [](const fs::path& root) {
             // Links that stay inside the tree are followed, so they raise no fault under the base
             // rules.
             fs::create_symlink("../linux/kernel", root / "server/kernel.link");
             fs::create_directory_symlink("../linux", root / "server/linux.link");
         },
         {}},
        {"links that lead nowhere or back",
         [](const fs::path& root) {
             // broken points nowhere, self at itself, up and here to a folder above them, and
             // a/to-b/to-a comes back to a after one hop; each is reported as neither file nor
             // folder, the pair once from each side.
             fs::create_symlink("missing", root / "server/broken");
             fs::create_symlink("self", root / "server/self");
             fs::create_directory_symlink("..", root / "server/up");
             fs::create_directory_symlink(".", root / "linux/here");
             fs::create_directories(root / "linux/a");
             fs::create_directories(root / "linux/b");
             fs::create_directory_symlink("../b", root / "linux/a/to-b");
             fs::create_directory_symlink("../a", root / "linux/b/to-a");
         },
         {"not file or folder server/broken", "not file or folder server/self",
          "not file or folder server/up", "not file or folder linux/here",
          "not file or folder linux/a/to-b/to-a", "not file or folder linux/b/to-a/to-b"}},
        {"a device",
         [](const fs::path& root) { fs::create_symlink("/dev/null", root / "server/null"); },
         {"not file or folder server/null"}},
#if defined(__unix__)
        {"links out of the tree, refused; links inside it followed",
         [](const fs::path& root) {
             // With refuse_outside_links set, each link leaving the tree is reported with its
             // canonical target as the other side, while links staying inside are still followed.
             fs::create_symlink("/etc/hostname", root / "server/hostname");
             fs::create_directory_symlink("/etc/default", root / "linux/default");
             fs::create_symlink("../linux/kernel", root / "server/kernel.link");
             fs::create_directory_symlink("../linux", root / "server/linux.link");
         },
         {"link outside server/hostname | " + fs::canonical("/etc/hostname").string(),
          "link outside linux/default | " + fs::canonical("/etc/default").string(),
          // met again through the folder link that stays inside
          "link outside server/linux.link/default | " + fs::canonical("/etc/default").string()},
         [](LayoutRules& rules) { rules.refuse_outside_links = true; }},
        {"links out of the tree, followed when allowed",
         [](const fs::path& root) {
             // The same link under BaseRules is followed, so the rule alone decides.
             fs::create_symlink("/etc/hostname", root / "server/hostname");
         },
         {}},
#endif
#if defined(__unix__)
        {"a pipe",
         [](const fs::path& root) { ASSERT_EQ(mkfifo((root / "server/pipe").c_str(), 0600), 0); },
         {"not file or folder server/pipe"}},
#endif
};

INSTANTIATE_TEST_SUITE_P(Trees, TreeFaultsTest, testing::ValuesIn(kTreeCases));

// The scratch folder's own path, with the separator after it.
std::size_t RootUnits(const TempDir& dir) { return fs::absolute(dir.path()).string().size() + 1; }

// Both links, to a file and to a folder, count in links_followed.
TEST(PlanDriveLayoutTest, CountsTheLinksItFollows) {
    TempDir dir;
    WriteBaseTree(dir.path());
    fs::create_symlink("../linux/kernel", dir / "server/kernel.link");
    fs::create_directory_symlink("../linux", dir / "server/linux.link");
    const DriveLayout layout = PlanOnDisk(dir.path(), BuildSteps(), BaseRules());
    EXPECT_EQ(layout.faults.size(), 0u);
    EXPECT_EQ(layout.links_followed, 2u);
}

TEST(PlanDriveLayoutTest, PathsTooLongOnTheDrive) {
    TempDir dir;
    WriteBaseTree(dir.path());
    LayoutRules rules = BaseRules();
    rules.max_path_units = 259;
    // A prefix longer than the scratch folder's path, so that the drive's
    // side is the one that overflows.
    rules.drive_prefix = std::string(RootUnits(dir) + 20, 'p');
    // Units ahead of the relative path on the drive: the prefix and /els/, since LongRelative
    // starts with server. So LongRelative(260 - before) makes a drive path of 260 units, one past
    // the limit.
    const std::size_t before = rules.drive_prefix.size() + std::string("/els/").size();
    // Keeps 259 - before well above 8, the least LongRelative accepts.
    ASSERT_LT(before, 240u);
    WriteAll(dir / LongRelative(260 - before), "one past the limit");
    // A folder of exactly 259 units is allowed.
    fs::create_directories(dir / LongRelative(259 - before));
    // Only the outermost folder that is too long is named.
    WriteAll(dir / (LongRelative(261 - before) + "/deeper/x.txt"), "x");
    const DriveLayout layout = PlanOnDisk(dir.path(), BuildSteps(), rules);
    std::vector<std::string> expected{"too long " + LongRelative(260 - before),
                                      "too long " + LongRelative(261 - before)};
    std::ranges::sort(expected);
    EXPECT_EQ(Lines(layout.faults), expected);
}

TEST(PlanDriveLayoutTest, PathsTooLongAtTheSource) {
    TempDir dir;
    WriteBaseTree(dir.path());
    // At the source, the units ahead are the scratch folder's absolute path and its separator, so
    // 260 - before sizes a source path one past the limit.
    const std::size_t before = RootUnits(dir);
    ASSERT_GT(before, std::string("F:/els/").size()) << "the drive's side must be the shorter";
    ASSERT_LT(before, 240u);
    WriteAll(dir / LongRelative(260 - before), "one past the limit");
    WriteAll(dir / LongRelative(259 - before), "at the limit");
    LayoutRules rules = BaseRules();
    rules.max_path_units = 259;
    const DriveLayout layout = PlanOnDisk(dir.path(), BuildSteps(), rules);
    EXPECT_EQ(Lines(layout.faults),
              (std::vector<std::string>{"too long " + LongRelative(260 - before)}));
}

// Write permission aside, an administrator can read everything: the
// checks below can only fail for an ordinary user.
bool Unreadable(const fs::path& path) {
    // A folder counts as unreadable when listing it fails, a file when it cannot be opened for
    // reading.
    std::error_code error;
    if (fs::is_directory(path)) {
        fs::directory_iterator it(path, error);
        return static_cast<bool>(error);
    }
    return !std::ifstream(path).is_open();
}

TEST(PlanDriveLayoutTest, ReportsWhatCannotBeRead) {
    TempDir dir;
    WriteBaseTree(dir.path());
    WriteAll(dir / "server/locked.txt", "x");
    WriteAll(dir / "linux/closed/inside.txt", "x");
    fs::permissions(dir / "server/locked.txt", fs::perms::none);
    fs::permissions(dir / "linux/closed", fs::perms::none);
    // Checked first: where the bits do not keep this user out, the test skips rather than expect
    // faults.
    const bool can_test = Unreadable(dir / "server/locked.txt") && Unreadable(dir / "linux/closed");
    DriveLayout layout;
    if (can_test) layout = PlanOnDisk(dir.path(), BuildSteps(), BaseRules());
    // Permissions are given back before any skip, so the scratch folder can still be removed.
    fs::permissions(dir / "server/locked.txt", fs::perms::owner_all);
    fs::permissions(dir / "linux/closed", fs::perms::owner_all);
    if (!can_test) GTEST_SKIP() << "permissions do not keep this user out";
    // The closed folder is named once; inside.txt below it is not reported.
    EXPECT_EQ(Lines(layout.faults), (std::vector<std::string>{"unreadable linux/closed",
                                                              "unreadable server/locked.txt"}));
}

// The walk opens only the files whose permission bits keep this process
// out; one that opens all the same (for the superuser, or by an access
// list) is no fault.
TEST(PlanDriveLayoutTest, TakesAFileThatOpensDespiteItsBits) {
    TempDir dir;
    WriteBaseTree(dir.path());
    WriteAll(dir / "server/shut.txt", "x");
    fs::permissions(dir / "server/shut.txt", fs::perms::none);
    // The reverse of the test above: it runs only when the file opens despite its bits.
    const bool opens = !Unreadable(dir / "server/shut.txt");
    DriveLayout layout;
    if (opens) layout = PlanOnDisk(dir.path(), BuildSteps(), BaseRules());
    fs::permissions(dir / "server/shut.txt", fs::perms::owner_all);
    if (!opens) GTEST_SKIP() << "only a user the bits do not bind can open it";
    EXPECT_TRUE(layout.faults.empty()) << testing::PrintToString(Lines(layout.faults));
    EXPECT_NE(Find(layout, "/els/server/shut.txt"), nullptr);
}

#if defined(__unix__)
// The writer stamps each file with its source's time; the walk's one stat
// already has it.
TEST(PlanDriveLayoutTest, CarriesEachFilesModificationTime) {
    TempDir dir;
    WriteBaseTree(dir.path());
    // Read before the plan, to compare with the seconds and nanoseconds the layout records.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "linux/kernel").c_str(), &st), 0);
    const DriveLayout layout = PlanOnDisk(dir.path(), BuildSteps(), BaseRules());
    const DriveEntry* kernel = Find(layout, "/els/linux/kernel");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->modified_seconds, st.st_mtim.tv_sec);
    EXPECT_EQ(kernel->modified_nanoseconds, static_cast<std::uint32_t>(st.st_mtim.tv_nsec));
    const DriveEntry* copied = Find(layout, "/syslinux.cfg");
    ASSERT_NE(copied, nullptr);
    // /syslinux.cfg is copied from isolinux.cfg; only a nonzero time is checked for it.
    EXPECT_NE(copied->modified_seconds, 0);
}
#endif

}  // namespace
}  // namespace brinlo
