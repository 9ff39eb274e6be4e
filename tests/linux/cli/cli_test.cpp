// brinlo-usb as the user runs it, on small images made by the real tools.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/texts.h"
#include "linux/device/fd_block_device.h"
#include "linux/device/target_lock.h"
#include "linux/helpers/child_process.h"
#include "tests/linux/test_support.h"

// The test's own environment, which RunCli copies into each run with its language variables left
// out.
extern char** environ;

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::DriveFile;
using test::MakeFatImage;
using test::ReadAll;
using test::RunTool;
using test::TempDir;
using test::WriteAll;

constexpr std::uint64_t kMiB = 1024 * 1024;

// exit_code stays -1 when the program could not be started or did not exit normally; out and err
// hold what the run wrote to its two files.
struct CliResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// The language a run is asked for, and what it then says where the
// tests look.
struct Locale {
    const char* name;
    const char* lc_all;
    std::string_view error_caption;
    std::string_view confirm_caption;
    std::string_view done;
};
// The Chinese captions come from core/texts.h itself, so a changed wording there still matches;
// the English ones are literal because they come from the catalogue.
const Locale kChinese{"zh", "zh_CN.UTF-8", texts::kErrorCaption, texts::kConfirmCaption,
                      texts::kDoneText};
// C, not an English locale: the tool must speak English where gettext
// would translate nothing.
const Locale kEnglish{"en", "C", "Failed", "Please confirm", "The boot drive is ready."};

// Dropping every variable that picks a language leaves the LC_ALL set by RunCli as the only one,
// so the language of the test's own shell cannot change what the run says.
bool IsLocaleVariable(std::string_view entry) {
    for (const std::string_view name : {"LC_ALL=", "LC_MESSAGES=", "LANG=", "LANGUAGE="}) {
        if (entry.starts_with(name)) return true;
    }
    return false;
}

// Runs the program with `input` on stdin, the test's environment in
// `locale`, plus `extra_path` in front of PATH.
CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& input = "", const std::string& extra_path = "",
                 const Locale& locale = kChinese) {
    // stdin is read from a file, so an empty input makes the run see end of file at once instead
    // of waiting.
    WriteAll(dir / "stdin.txt", input);
    std::vector<std::string> argv{BRINLO_USB_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    // LC_ALL comes first, and the loop keeps every other inherited variable. When extra_path is
    // given, PATH is lengthened in front: extra_path /tmp/x with PATH=/usr/bin gives
    // PATH=/tmp/x:/usr/bin.
    std::vector<std::string> env{std::string("LC_ALL=") + locale.lc_all};
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (IsLocaleVariable(entry)) continue;
        if (!extra_path.empty() && entry.starts_with("PATH="))
            entry = "PATH=" + extra_path + ":" + entry.substr(5);
        env.push_back(entry);
    }
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string in = (dir / "stdin.txt").string();
    const std::string out = (dir / "stdout.txt").string();
    const std::string err = (dir / "stderr.txt").string();
    // The child's descriptors 0, 1 and 2 are opened on the three files before it starts.
    // Truncating stdout and stderr keeps a second run in the same folder from showing the text of
    // the first.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    CliResult result;
    // posix_spawn does not search PATH for the tool itself, so extra_path changes only which
    // helpers the tool finds.
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadAll(out);
    result.err = ReadAll(err);
    return result;
}

// Members are initialised in declaration order, so dir exists before tree and image are built from
// its path; the constructor then fills tree with the sample source.
struct Workspace {
    TempDir dir;
    fs::path tree = dir / "tree";
    fs::path image = dir / "stick.img";
    Workspace() { test::MakeSampleTree(tree); }
    // Builds --source TREE --yes, then any further options, with the target always last;
    // RefusalTest relies on that when it takes the target from args.back().
    std::vector<std::string> Args(const fs::path& target,
                                  std::vector<std::string> more = {}) const {
        std::vector<std::string> args{"--source", tree.string(), "--yes"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(target.string());
        return args;
    }
};

// While the lock is held, a second run must exit 1 with the busy message and leave the image byte
// for byte as it was. Once the block ends and closes both descriptors, the same run must succeed.
TEST(TargetLockTest, ASecondRunOnTheSameTargetIsRefusedWhileTheFirstHoldsIt) {
    Workspace s;
    MakeFatImage(s.image, 40 * kMiB, {"-F", "32"});
    const std::string before = ReadAll(s.image);
    {
        // This process stands in for the first run.
        auto first = FdBlockDevice::Open(s.image.string(), true);
        ASSERT_TRUE(first) << first.error();
        ASSERT_TRUE(LockTarget(first->fd(), s.image.string()));
        auto again = FdBlockDevice::Open(s.image.string(), true);
        ASSERT_TRUE(again) << again.error();
        // A second descriptor in the same process is refused as well, so the lock does not merely
        // belong to the process.
        EXPECT_FALSE(LockTarget(again->fd(), s.image.string())) << "a second lock in one process";
        const CliResult second = RunCli(s.dir, s.Args(s.image));
        EXPECT_EQ(second.exit_code, 1);
        EXPECT_NE(second.err.find("正在被另一个 brinlo-usb 写入"), std::string::npos) << second.err;
        EXPECT_TRUE(ReadAll(s.image) == before) << "target changed";
    }
    const CliResult after = RunCli(s.dir, s.Args(s.image));
    EXPECT_EQ(after.exit_code, 0) << after.err;
}

// prepare puts the workspace into the state to be refused and returns the arguments. chinese and
// english list the fragments that must all appear in stderr in that language.
struct RefusalCase {
    const char* name;
    std::function<std::vector<std::string>(Workspace&)> prepare;
    std::vector<std::string> chinese;
    std::vector<std::string> english;
};

// Each case runs once per locale. Every run must exit 1, must not ask, and must leave the target
// as it was.
const RefusalCase kRefusals[] = {
    {"target_missing",
     [](Workspace& s) { return s.Args(s.dir / "absent.img"); },
     {"找不到目标", "absent.img"},
     {"Target ", "absent.img not found"}},
    {"target_is_a_folder",
     [](Workspace& s) { return s.Args(s.dir.path()); },
     {"既不是镜像文件"},
     {"neither an image file nor a block device"}},
    {"blank_file",
     [](Workspace& s) {
         RunTool({"truncate", "-s", "8M", s.image.string()});
         return s.Args(s.image);
     },
     {"不是 FAT 文件系统", "空白"},
     {"not a FAT file system", "blank, no file system"}},
    {"ext_file_system",
     [](Workspace& s) {
         // A 4 MiB file of zeros with two bytes set, which is enough for the tool to name the ext
         // family, as the fragments below require.
         std::string data(4 * kMiB, '\0');
         data[1080] = '\x53';
         data[1081] = '\xEF';
         WriteAll(s.image, data);
         return s.Args(s.image);
     },
     {"不是 FAT 文件系统", "ext2/ext3/ext4", "FAT12、FAT16 和 FAT32"},
     {"not a FAT file system", "ext2/ext3/ext4", "FAT12, FAT16 and FAT32"}},
    {"whole_disk_with_partition_table",
     [](Workspace& s) {
         RunTool({"truncate", "-s", "64M", s.image.string()});
         // One partition of type c at sector 2048, so the tool must point the user to partition 1
         // and its start sector.
         RunTool({"sh", "-c", "printf 'start=2048, type=c\\n' | sfdisk -q " + s.image.string()});
         return s.Args(s.image);
     },
     {"带分区表的整块磁盘", "第 1 分区（起始扇区 2048"},
     {"whole disk with a partition table", "partition 1 (start sector 2048"}},
    {"source_parts_missing",
     [](Workspace& s) {
         MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
         // Two required parts are removed, and the Chinese message must list both, in this order,
         // in one line.
         fs::remove(s.tree / "isolinux/menu.c32");
         fs::remove_all(s.tree / "server");
         return s.Args(s.image);
     },
     {"缺少文件夹或文件：“isolinux/menu.c32”、“server”", "--source"},
     {"isolinux/menu.c32", "server", "--source"}},
    {"not_enough_space",
     [](Workspace& s) {
         // A 4 MiB FAT12 volume cannot take the 4 MiB file and the rest of the tree; the Chinese
         // text must give 5.5 MiB needed against 4.0 MiB free.
         MakeFatImage(s.image, 4 * kMiB, {"-F", "12"});
         WriteAll(s.tree / "linux/big.bin", std::string(4 * kMiB, 'b'));
         return s.Args(s.image);
     },
     // The tree and /EFI/BOOT for 64-bit and 32-bit UEFI.
     {"空间不足", "需要 5.5", "只有 4.0 MiB"},
     {"4.0 MiB"}},
    {"new_image_exists",
     [](Workspace& s) {
         WriteAll(s.image, "keep me");
         return s.Args(s.image, {"--create-image", "64M"});
     },
     {"已经存在"},
     {"already exists"}},
    {"new_image_too_small_for_fat32",
     [](Workspace& s) {
         // The message must say too small and name 34.0 MiB.
         return s.Args(s.image, {"--create-image", "8M"});
     },
     {"太小", "34.0 MiB"},
     {"too small", "34.0 MiB"}},
    {"new_image_too_small_for_tree",
     [](Workspace& s) {
         // 40 MiB of data for a 40M image; the English text must give the 41.3 MiB needed and the
         // 38.4 MiB there is.
         WriteAll(s.tree / "server/big.bin", std::string(40 * kMiB, 'b'));
         return s.Args(s.image, {"--create-image", "40M"});
     },
     {"空间不足"},
     {"41.3 MiB", "38.4 MiB"}},
    {"names_fat_cannot_hold_or_merges",
     [](Workspace& s) {
         // Five names, each breaking a rule: a colon, a trailing space, two names that differ only
         // in case, and a byte that is not UTF-8, which the message must show as \xFF.
         MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
         WriteAll(s.tree / "server/a:b.txt", "colon");
         WriteAll(s.tree / "server/notes ", "blank");
         WriteAll(s.tree / "server/README.TXT", "upper");
         WriteAll(s.tree / "server/readme.txt", "lower");
         WriteAll(s.tree / "linux/bad\xff.txt", "not UTF-8");
         return s.Args(s.image);
     },
     {"FAT 不能保存的文件名", "server/a:b.txt", "server/notes ", "\\xFF", "在 FAT 上会重名",
      "README.TXT"},
     {"server/a:b.txt", "server/notes ", "\\xFF", "README.TXT"}},
    {"a_name_and_the_same_with_a_dot",
     [](Workspace& s) {
         // alpha and alpha. must be reported as the same name on FAT.
         MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
         WriteAll(s.tree / "server/alpha", "a");
         WriteAll(s.tree / "server/alpha.", "b");
         return s.Args(s.image);
     },
     {"在 FAT 上会重名", "server/alpha"},
     {"server/alpha"}},
    {"file_of_4_gib",
     [](Workspace& s) {
         MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
         // truncate makes a sparse file, so the case costs no disk space; FAT holds files only up
         // to one byte below 4 GiB.
         RunTool({"truncate", "-s", "4G", (s.tree / "linux/huge.iso").string()});
         return s.Args(s.image);
     },
     {"文件超过 4 GiB", "linux/huge.iso"},
     {"4 GiB", "linux/huge.iso"}},
    {"a_pipe_in_the_tree",
     [](Workspace& s) {
         MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
         // A named pipe is neither a file nor a folder, and opening it for reading would block, so
         // it must be refused by name before any copy.
         RunTool({"mkfifo", (s.tree / "server/pipe").string()});
         return s.Args(s.image);
     },
     {"不是普通文件或文件夹", "server/pipe"},
     {"server/pipe"}},
    {"folder_where_a_file_goes",
     [](Workspace& s) {
         MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
         // mmd makes a folder called syslinux.cfg on the volume, at the path where the tool wants
         // to write a file.
         RunTool({"mmd", "-i", s.image.string(), "::/syslinux.cfg"});
         return s.Args(s.image);
     },
     {"“/syslinux.cfg”", "U盘上已有同名的文件或文件夹", "要写入的正好是另一种"},
     {"/syslinux.cfg", "a folder where a file is to go"}},
    {"stale_free_count",
     [](Workspace& s) {
         // One sector per cluster, and a 58M filler leaves the volume nearly full. Four bytes in
         // the second sector are then overwritten with a larger count, so the run must still
         // refuse; the Chinese text says it counted by FAT clusters, and the English one must give
         // 7.5 MiB.
         MakeFatImage(s.image, 64 * kMiB, {"-F", "32", "-s", "1"});
         RunTool({"truncate", "-s", "58M", (s.dir / "filler").string()});
         RunTool({"mcopy", "-i", s.image.string(), (s.dir / "filler").string(), "::/filler"});
         WriteAll(s.tree / "linux/big.bin", std::string(6 * kMiB, 'b'));
         // The volume's own free count claims far more room than there is.
         std::string image = ReadAll(s.image);
         image.replace(512 + 488, 4, std::string("\x00\x00\x01\x00", 4));
         WriteAll(s.image, image);
         return s.Args(s.image);
     },
     {"空间不足", "按 FAT 的簇计算"},
     {"7.5 MiB"}},
    {"boot_chain_reaches_nothing",
     [](Workspace& s) {
         MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
         // The config's only entry points at a kernel that is not in the tree, so nothing the
         // loader reaches exists.
         WriteAll(s.tree / "isolinux/isolinux.cfg", "LABEL a\nKERNEL /gone/vmlinuz\n");
         return s.Args(s.image);
     },
     {"既找不到能显示的菜单，也找不到能启动的内核", "/syslinux.cfg", "1 个菜单项"},
     {"finds neither a menu it can show nor a kernel", "/syslinux.cfg"}},
    {"mbr_needs_a_partition",
     [](Workspace& s) {
         MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
         // --mbr on a volume with no partition table must be refused.
         return s.Args(s.image, {"--mbr"});
     },
     {"--mbr 只用于分区"},
     {"--mbr is for partitions only"}},
};

using RefusalInLocale = std::tuple<RefusalCase, Locale>;

// gtest prints parameters through these, so a failure names the case and the language instead of a
// byte dump.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const Locale& l, std::ostream* os) { *os << l.name; }

class RefusalTest : public ::testing::TestWithParam<RefusalInLocale> {};

TEST_P(RefusalTest, SaysWhyAndWritesNothing) {
    const auto& [refusal, locale] = GetParam();
    Workspace s;
    const std::vector<std::string> args = refusal.prepare(s);
    const fs::path target = args.back();
    const bool existed = fs::exists(target);
    // Contents are kept only for regular files; a folder or a missing target is checked only for
    // whether it exists afterwards.
    const std::string before = existed && fs::is_regular_file(target) ? ReadAll(target) : "";

    const CliResult result = RunCli(s.dir, args, "", "", locale);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(locale.error_caption), std::string::npos) << result.err;
    const bool chinese = std::string_view(locale.name) == kChinese.name;
    const auto& fragments = chinese ? refusal.chinese : refusal.english;
    for (const std::string& fragment : fragments) {
        EXPECT_NE(result.err.find(fragment), std::string::npos) << fragment << "\n" << result.err;
    }
    // The refusal must come before any confirmation text is shown.
    EXPECT_EQ(result.err.find(locale.confirm_caption), std::string::npos)
        << "asked before refusing";
    EXPECT_EQ(result.out.find(locale.done), std::string::npos);
    // A refused --create-image must not leave a new file behind.
    EXPECT_EQ(fs::exists(target), existed);
    if (existed && fs::is_regular_file(target)) {
        EXPECT_TRUE(ReadAll(target) == before) << "target changed";
    }
}

// Crosses every refusal with both locales; the name generator gives names such as blank_file_zh.
INSTANTIATE_TEST_SUITE_P(Cli, RefusalTest,
                         ::testing::Combine(::testing::ValuesIn(kRefusals),
                                            ::testing::Values(kChinese, kEnglish)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) + "_" +
                                    std::get<1>(p.param).name;
                         });

// bits goes straight to mkfs.fat -F, and size is the size of the image it formats.
struct FatLayout {
    const char* bits;
    std::uint64_t size;
};
void PrintTo(const FatLayout& c, std::ostream* os) { *os << "FAT" << c.bits; }

class PrepareTest : public ::testing::TestWithParam<FatLayout> {};

TEST_P(PrepareTest, LaysOutTheDriveAndInstallsTheLoader) {
    Workspace s;
    MakeFatImage(s.image, GetParam().size, {"-F", GetParam().bits});
    for (int run = 0; run < 2; ++run) {  // the second run finds everything there
        const CliResult result = RunCli(s.dir, s.Args(s.image));
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_NE(result.out.find(texts::kDoneText), std::string::npos);
        EXPECT_NE(result.err.find("FAT" + std::string(GetParam().bits)), std::string::npos)
            << result.err;
        // The same figure is expected on both runs.
        EXPECT_NE(result.err.find("第 6 步完成：3 个文件，195.3 KiB"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find('\r'), std::string::npos) << "a bar on a file";
    }
    // Pairs of drive path and source path: the loader config sits at the root as /syslinux.cfg and
    // under /isolinux, and the server and linux folders go under /els.
    const std::pair<std::string, fs::path> copies[] = {
        {"/syslinux.cfg", "isolinux/isolinux.cfg"},
        {"/initrd.gz", "isolinux/initrd.gz"},
        {"/menu.c32", "isolinux/menu.c32"},
        {"/isolinux/isolinux.cfg", "isolinux/isolinux.cfg"},
        {"/isolinux/libutil.c32", "isolinux/libutil.c32"},
        {"/els/server/packages/base/list.txt", "server/packages/base/list.txt"},
        {"/els/linux/docs/安装说明.txt", "linux/docs/安装说明.txt"},
        {"/els/linux/docs/guide/chapter-1.txt", "linux/docs/guide/chapter-1.txt"},
    };
    for (const auto& [drive_path, source] : copies) {
        EXPECT_TRUE(DriveFile(s.image, drive_path) == ReadAll(s.tree / source)) << drive_path;
    }
    // These files come from syslinux, so they are checked only for being there and not empty.
    EXPECT_FALSE(DriveFile(s.image, "/ldlinux.sys").empty());
    EXPECT_FALSE(DriveFile(s.image, "/ldlinux.c32").empty());
}

INSTANTIATE_TEST_SUITE_P(Cli, PrepareTest,
                         ::testing::Values(FatLayout{"12", 4 * kMiB}, FatLayout{"16", 32 * kMiB},
                                           FatLayout{"32", 64 * kMiB}),
                         [](const auto& p) { return "fat" + std::string(p.param.bits); });

// Without --yes the tool asks on stderr. Every answer other than yes must cancel with exit 1 and
// no change, and that includes y, YES and end of input.
TEST(CliTest, AsksForYesAndWritesNothingOnAnyOtherAnswer) {
    Workspace s;
    MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
    const std::string before = ReadAll(s.image);
    const std::vector<std::string> args{"--source", s.tree.string(), s.image.string()};
    for (const std::string answer : {"no\n", "y\n", "YES\n", ""}) {
        const CliResult result = RunCli(s.dir, args, answer);
        EXPECT_EQ(result.exit_code, 1) << answer;
        EXPECT_NE(result.err.find("将写入：" + s.image.string() + "（镜像文件，FAT32"),
                  std::string::npos);
        EXPECT_NE(result.err.find(texts::kConfirmCaption), std::string::npos);
        EXPECT_NE(result.err.find("已取消"), std::string::npos);
        EXPECT_TRUE(ReadAll(s.image) == before) << answer;
    }
    const CliResult result = RunCli(s.dir, args, "yes\n");
    EXPECT_EQ(result.exit_code, 0) << result.err;
}

TEST(CliTest, ARunOnATerminalOverAnEarlierRunNeverWaitsForAnAnswer) {
    Workspace s;
    MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
    ASSERT_EQ(RunCli(s.dir, s.Args(s.image)).exit_code, 0);
    // On a terminal mtools asks on /dev/tty about folders already there;
    // script(1) gives the run one, timeout(1) ends a run that waits.
    std::string line = std::string(BRINLO_USB_PATH);
    for (const std::string& arg : s.Args(s.image)) line += " '" + arg + "'";
    // timeout ends a run that waits, which then exits nonzero. script -e passes on the inner exit
    // code, and -q with /dev/null leaves only the terminal output in text.
    const ChildOutput run =
        RunChildCaptured({"timeout", "30", "script", "-qec", line, "/dev/null"},
                         {"PATH=/usr/bin:/bin", "TERM=dumb", "LC_ALL=zh_CN.UTF-8"});
    EXPECT_EQ(run.exit_code, 0) << run.text;
    EXPECT_NE(run.text.find(texts::kDoneText), std::string::npos) << run.text;
    // \r\033[K returns to the start of the line and clears it, which is how the bar redraws on a
    // terminal.
    EXPECT_NE(run.text.find("\r\033[K"), std::string::npos) << "no progress bar on the terminal";
}

TEST(CliTest, AFailingStepStopsTheRunNamesTheStepAndFailsTheExitCode) {
    Workspace s;
    MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
    // An installer that fails, placed first on PATH.
    WriteAll(s.dir / "bin/syslinux",
             "#!/bin/sh\necho 'syslinux: cannot open device' >&2\nexit 3\n");
    // owner_all makes the script executable, and with its folder first on PATH the tool finds it
    // before the real syslinux.
    fs::permissions(s.dir / "bin/syslinux", fs::perms::owner_all);
    const CliResult result = RunCli(s.dir, s.Args(s.image), "", (s.dir / "bin").string());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("syslinux: cannot open device"), std::string::npos) << result.err;
    // The failure must name the step by number and by target, together with the helper's exit code
    // 3.
    EXPECT_NE(result.err.find("第 7 步（在 " + s.image.string() +
                              " 上安装 SYSLINUX 引导）失败，退出码 3"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out.find(texts::kDoneText), std::string::npos);
}

// mcopy itself cannot be made to lose a file on demand; a wrapper around the
// real one deletes a file it has just copied, as a full drive or a broken
// copy would leave it.
// The copies are written in-process now; the one helper left that writes
// files is the one syslinux runs for its loader. A stand-in for it that
// says it succeeded and writes nothing must fail that step, by name.
TEST(CliTest, AFileLostAfterAStepFailsThatStepAndNamesTheFile) {
    Workspace s;
    MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
    // For the call whose arguments end in ldlinux.c32, it swallows stdin and reports success
    // without writing. Every other call goes to the real mcopy, so only that file is missing when
    // the drive is read back.
    WriteAll(s.dir / "bin/mcopy",
             "#!/bin/sh\ncase \"$*\" in *ldlinux.c32) cat > /dev/null; exit 0 ;; esac\n"
             "exec /usr/bin/mcopy \"$@\"\n");
    fs::permissions(s.dir / "bin/mcopy", fs::perms::owner_all);
    const CliResult result = RunCli(s.dir, s.Args(s.image), "", (s.dir / "bin").string());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("第 7 步（在 " + s.image.string() +
                              " 上安装 SYSLINUX 引导）报告成功，但读回U盘后发现结果不完整"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("“/ldlinux.c32”"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find(texts::kDoneText), std::string::npos);
}

TEST(CliTest, VerifyReadsEveryFileBackAndComparesIt) {
    Workspace s;
    // --create-image makes the target, so no image is prepared first; --verify adds the read-back
    // step whose message is checked.
    const CliResult result = RunCli(s.dir, s.Args(s.image, {"--create-image", "64M", "--verify"}));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.err.find("读回并逐字节比较"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find(texts::kDoneText), std::string::npos);
}

TEST(CliTest, ANewImageIsAWholeDiskThatCanBeWrittenToAgain) {
    Workspace s;
    const CliResult made = RunCli(s.dir, s.Args(s.image, {"--create-image", "64M"}));
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const test::ToolOutput dump = RunTool({"sfdisk", "--dump", s.image.string()});
    // 2048 + 129024 sectors of 512 bytes make 131072 sectors, the whole 64 MiB. The partition
    // therefore starts at 1 MiB, runs to the end of the image, has type c and is marked bootable.
    EXPECT_NE(dump.text.find("start=        2048, size=      129024, type=c, bootable"),
              std::string::npos)
        << dump.text;
    // The suffix @@1M tells DriveFile where the partition starts: sector 2048 × 512 bytes = 1 MiB.
    const std::string partition = s.image.string() + "@@1M";
    EXPECT_TRUE(DriveFile(partition, "/syslinux.cfg") == ReadAll(s.tree / "isolinux/isolinux.cfg"));
    EXPECT_FALSE(DriveFile(partition, "/ldlinux.sys").empty());
    // The image as a target again, without losetup: the tool adds to its partition.
    WriteAll(s.tree / "server/added.txt", "second run");
    const CliResult again = RunCli(s.dir, s.Args(s.image));
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(DriveFile(partition, "/els/server/added.txt"), "second run");
}

TEST(CliTest, FormatLaysOutAWholeDiskAnewAndSaysWhatItErases) {
    Workspace s;
    WriteAll(s.image, std::string(64 * kMiB, 'j'));  // whatever was there before
    const CliResult result = RunCli(s.dir, s.Args(s.image, {"--format"}));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // Before erasing, the run must name the whole disk it erases.
    EXPECT_NE(result.err.find("将清除整块磁盘 " + s.image.string()), std::string::npos)
        << result.err;
    const test::ToolOutput dump = RunTool({"sfdisk", "--dump", s.image.string()});
    EXPECT_NE(dump.text.find("start=        2048, size=      129024, type=c, bootable"),
              std::string::npos)
        << dump.text;
    EXPECT_TRUE(DriveFile(s.image.string() + "@@1M", "/syslinux.cfg") ==
                ReadAll(s.tree / "isolinux/isolinux.cfg"));
    EXPECT_FALSE(DriveFile(s.image.string() + "@@1M", "/ldlinux.sys").empty());
}

TEST(CliTest, APartitionWhoseDiskHasNoBootCodeGetsAWordAboutMbr) {
    Workspace s;
    RunTool({"truncate", "-s", "64M", s.image.string()});
    // sfdisk writes a table and leaves the boot code empty.
    RunTool(
        {"sh", "-c", "printf 'start=2048, type=c, bootable\\n' | sfdisk -q " + s.image.string()});
    // --offset 2048 puts the FAT32 volume inside the partition, so the target is a disk image that
    // has a table but no boot code.
    RunTool({"mkfs.fat", "-F", "32", "--offset", "2048", s.image.string()});
    const CliResult plain = RunCli(s.dir, s.Args(s.image));
    ASSERT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_NE(plain.err.find("MBR 里没有引导代码"), std::string::npos) << plain.err;
    EXPECT_NE(plain.err.find("--mbr"), std::string::npos) << plain.err;

    const CliResult mended = RunCli(s.dir, s.Args(s.image, {"--mbr"}));
    ASSERT_EQ(mended.exit_code, 0) << mended.err;
    EXPECT_EQ(mended.err.find("MBR 里没有引导代码"), std::string::npos) << mended.err;
    // With --mbr, the first bytes of the disk must equal syslinux's mbr.bin.
    const std::string mbr = ReadAll("/usr/lib/syslinux/mbr/mbr.bin");
    EXPECT_EQ(ReadAll(s.image).substr(0, mbr.size()), mbr);
}

// mtools expands names that look like shell words; the target reaches it
// only as /dev/fd/3, so such a name is just a name.
TEST(CliTest, ATargetNamedLikeShellWordsIsOnlyThatFile) {
    Workspace s;
    // Each name holds a shell expansion. With TZ unset, the first would become data.img, and the
    // other two would create PWNED in the run's folder or in the current one; the checks after the
    // loop look for both.
    for (const std::string name : {"data$TZ.img", "x$(touch PWNED)y.img", "b`touch PWNED`.img"}) {
        const fs::path target = s.dir / name;
        MakeFatImage(target, 64 * kMiB, {"-F", "32"});
        const CliResult result = RunCli(s.dir, s.Args(target));
        EXPECT_EQ(result.exit_code, 0) << name << ": " << result.err;
        EXPECT_FALSE(DriveFile(target, "/ldlinux.sys").empty()) << name;
    }
    EXPECT_FALSE(fs::exists(s.dir / "data.img"));
    EXPECT_FALSE(fs::exists(s.dir / "PWNED"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "PWNED"));
}

// Each /proc entry's cmdline is read with its NUL separators turned into spaces, so a marker that
// spans two arguments, such as sleep 37.5, still matches. Entries that are not processes have no
// cmdline; their stream fails to open and reads as empty.
bool AnyProcessRuns(const std::string& marker) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        // A process may end while it is read: its file then fails to read.
        std::string text;
        try {
            std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(cmdline), {});
        } catch (const std::exception&) {
            continue;
        }
        std::replace(text.begin(), text.end(), '\0', ' ');
        if (text.find(marker) != std::string::npos) return true;
    }
    return false;
}

// The copy is made slow by a wrapper that waits before the real mcopy, so
// the interrupt surely comes while a helper runs.
TEST(CliTest, CtrlCDuringACopyEndsEveryHelperAndSaysWhatTheTargetHolds) {
    // A closed terminal (SIGHUP) is a stop like Ctrl-C: no helper is orphaned.
    for (const int signal_number : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal_number));
        Workspace s;
        MakeFatImage(s.image, 64 * kMiB, {"-F", "32"});
        const std::string started = (s.dir / "copy-started").string();
        // The wrapper marks that it has started, then sleeps before the real mcopy. The unusual
        // duration makes its command line a marker AnyProcessRuns can find.
        WriteAll(s.dir / "bin/mcopy",
                 "#!/bin/sh\ntouch '" + started + "'\nsleep 37.5\nexec /usr/bin/mcopy \"$@\"\n");
        fs::permissions(s.dir / "bin/mcopy", fs::perms::owner_all);

        std::vector<std::string> argv{BRINLO_USB_PATH};
        for (const std::string& arg : s.Args(s.image)) argv.push_back(arg);
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        // PATH starts with the wrapper's folder and otherwise holds only system folders; LC_ALL
        // picks Chinese for the messages checked below.
        const std::string path =
            "PATH=" + (s.dir / "bin").string() + ":/usr/bin:/bin:/usr/sbin:/sbin";
        std::vector<std::string> env{path, "LC_ALL=zh_CN.UTF-8"};
        std::vector<char*> cenv;
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string err = (s.dir / "stderr.txt").string();
        // stdin is /dev/null, so nothing waits for input; stdout stays the test's own.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Polls every 100 ms for up to 30 s until the wrapper has started, so the signal lands
        // while a helper runs.
        for (int i = 0; i < 300 && !fs::exists(started); ++i) usleep(100 * 1000);
        ASSERT_TRUE(fs::exists(started));
        ::kill(pid, signal_number);
        int status = 0;
        // The tool must catch the signal and exit with 128 plus its number rather than die of it:
        // 130 for SIGINT and 129 for SIGHUP.
        waitpid(pid, &status, 0);
        // As a shell reports a program the signal ended: 128 + its number.
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);
        const std::string text = ReadAll(err);
        EXPECT_NE(text.find("已按要求中断"), std::string::npos) << text;
        EXPECT_NE(text.find("不完整，不能用来启动"), std::string::npos) << text;
        // The wrapper held up the loader's installer, the one helper left:
        // the copies before it were done, and are named.
        EXPECT_NE(text.find("已完成的步骤：1、2、3、4、5、6。"), std::string::npos) << text;
        // The helper ended by the stop; that is no failure of its step.
        EXPECT_EQ(text.find("退出码"), std::string::npos) << text;
        // Checked after waitpid, so the tool must have ended the sleeping wrapper before it
        // exited.
        EXPECT_FALSE(AnyProcessRuns("sleep 37.5")) << "a helper outlived the run";
    }
}

// A link out of the tree could carry any file of the machine onto the drive.
TEST(CliTest, ALinkOutOfTheTreeIsRefusedAndNamedUnlessFollowLinksIsGiven) {
    struct Case {
        std::vector<std::string> more;
        int exit_code;
        std::vector<std::string> said;
    };
    // Without --follow-links, the link out of the tree fails the run and is named with where it
    // points. With it, the file behind the link is copied and counted.
    const Case cases[] = {
        {{}, 1, {"Links that lead out of the source folder", "server/outside.txt (pointing to "}},
        {{"--follow-links"}, 0, {"Symbolic links followed: 1", "The boot drive is ready."}},
    };
    for (const Case& c : cases) {
        Workspace s;
        MakeFatImage(s.image, 40 * kMiB, {"-F", "32"});
        WriteAll(s.dir / "elsewhere/outside.txt", "not part of the tree\n");
        fs::create_symlink(s.dir / "elsewhere/outside.txt", s.tree / "server/outside.txt");
        // English, with stdout and stderr searched together.
        const CliResult run = RunCli(s.dir, s.Args(s.image, c.more), "", "", kEnglish);
        const std::string said = run.out + run.err;
        EXPECT_EQ(run.exit_code, c.exit_code) << said;
        for (const std::string& words : c.said) {
            EXPECT_NE(said.find(words), std::string::npos) << words << "\n" << said;
        }
        // The file must be on the drive only when the run succeeded; for a refused run it is
        // compared with empty text.
        EXPECT_EQ(DriveFile(s.image, "/els/server/outside.txt"),
                  c.exit_code == 0 ? "not part of the tree\n" : "");
    }
}

TEST(CliTest, HelpDescribesEveryOptionInEitherLanguageAndUsageErrorsExitWithTwo) {
    struct Case {
        Locale locale;
        std::vector<std::string> words;
        std::string usage;
    };
    const Case cases[] = {
        {kChinese, {"用法：", "不需要像 Windows 版那样", "退出码"}, "缺少 TARGET"},
        {kEnglish,
         {"Usage:", "writes no installer", "Exit status"},
         "TARGET (a partition or an image file) is missing"},
    };
    Workspace s;
    for (const Case& c : cases) {
        const CliResult help = RunCli(s.dir, {"--help"}, "", "", c.locale);
        EXPECT_EQ(help.exit_code, 0);
        // Every option must appear in the help in both languages, and so must 129.
        std::vector<std::string> words{
            "--source",  "--create-image",     "--mbr",          "--verify", "--yes",   "--help",
            "--version", "syslinux --install", "--follow-links", "--format", "--force", "129",
            "--no-efi"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        for (const std::string& word : words) {
            EXPECT_NE(help.out.find(word), std::string::npos) << c.locale.name << ": " << word;
        }
        // No arguments at all is a usage error: exit 2, with the text about the missing TARGET.
        const CliResult usage = RunCli(s.dir, {}, "", "", c.locale);
        EXPECT_EQ(usage.exit_code, 2);
        EXPECT_NE(usage.err.find(c.usage), std::string::npos) << usage.err;
    }
}

TEST(CliTest, VersionNamesTheToolAndTheHelpersItFinds) {
    Workspace s;
    const CliResult found = RunCli(s.dir, {"--version"}, "", "", kEnglish);
    EXPECT_EQ(found.exit_code, 0);
    // The version macro is joined by literal concatenation, so it must expand to a string literal.
    EXPECT_TRUE(found.out.starts_with("brinlo-usb " BRINLO_PROJECT_VERSION "\n")) << found.out;
    // Only the leading 6. and 4. are checked, so any release of those lines passes.
    EXPECT_NE(found.out.find("(syslinux): 6."), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("mtools: 4."), std::string::npos) << found.out;

    // PATH holds only the workspace folder, where neither helper is, so each must be reported as
    // not found while the exit code stays 0.
    const ChildOutput missing = RunChildCaptured({BRINLO_USB_PATH, "--version"},
                                                 {"PATH=" + s.dir.path().string(), "LC_ALL=C"});
    EXPECT_EQ(missing.exit_code, 0);
    EXPECT_NE(missing.text.find("(syslinux): not found\nmtools: not found\n"), std::string::npos)
        << missing.text;
}

}  // namespace
}  // namespace brinlo::linux_port
