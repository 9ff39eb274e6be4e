// The boot chain as each loader resolves names: where a missing menu was
// looked for, missing INCLUDE files with the file naming them, KERNEL
// files that run as something else, and configurations that reach neither
// a menu nor a kernel.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/boot_chain.h"
#include "tests/core/drive_files.h"
#include "tests/support/elf_image.h"

namespace brinlo {
namespace {

using test::DriveFiles;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// One configuration tree and everything CheckBootChain and CheckBootReachable should say about it;
// the name also names the test.
struct ReachCase {
    const char* name;
    DriveFiles drive;
    // Drive paths where the menu module was looked for, in order: the working folder first, then
    // each PATH folder. In the first case, UI sub/menu.c32 with PATH /isolinux/ gives
    // /sub/menu.c32 and then /isolinux/sub/menu.c32.
    std::vector<std::string> menu_candidates;
    // Pairs of a missing included file and the file whose INCLUDE or MENU INCLUDE names it. A
    // relative gone.cfg inside /isolinux/txt.cfg resolves to /gone.cfg, not to the includer's
    // folder.
    Pairs missing_includes;
    // Pairs of a label and its KERNEL file as written, for files whose extension makes the loader
    // run them as something other than a Linux kernel. In the extension case .bin, .0 and .c32 are
    // listed, while LINUX /vmlinuz.bin and an extensionless /vmlinuz are not.
    Pairs kernels_run_otherwise;
    // Entries that name a kernel, and of those the entries whose kernel is on the drive. Five
    // entries with only /x.bin present give 5 and 1, and entries holding only CONFIG count in
    // neither.
    std::size_t bootable = 0;
    std::size_t reachable = 0;
    // What CheckBootReachable says without a menu supplied: empty when it
    // passes, else a piece of the reason.
    std::string refusal;
};

class BootChainReachTest : public testing::TestWithParam<ReachCase> {};

TEST_P(BootChainReachTest, ReadsTheChainAsTheLoaderWalksIt) {
    ReachCase c = GetParam();
    const BootChainReport report = CheckBootChain(c.drive.Reader());
    EXPECT_EQ(report.menu_candidates, c.menu_candidates);
    EXPECT_EQ(report.missing_includes, c.missing_includes);
    EXPECT_EQ(report.kernels_run_otherwise, c.kernels_run_otherwise);
    EXPECT_EQ(report.bootable_entries, c.bootable);
    EXPECT_EQ(report.reachable_entries, c.reachable);
    // false says no menu is supplied from elsewhere, so a configuration that reaches neither a
    // present menu nor a present kernel is refused.
    const auto reachable = CheckBootReachable(report, false);
    if (c.refusal.empty()) {
        EXPECT_TRUE(reachable) << reachable.error();
    } else {
        ASSERT_FALSE(reachable);
        // Every refusal names /syslinux.cfg, even when the drive holds no file at all.
        EXPECT_NE(reachable.error().find("/syslinux.cfg"), std::string::npos) << reachable.error();
        EXPECT_NE(reachable.error().find(c.refusal), std::string::npos) << reachable.error();
    }
}

// Built once and used as the menu file's bytes wherever a case needs the menu to be present.
const std::string kMenu = test::MakeCom32Module();

// clang-format off
INSTANTIATE_TEST_SUITE_P(Chains, BootChainReachTest, testing::Values(
    ReachCase{"MenuWithAFolderIsLookedForFromTheWorkingFolderThenPath",
              {{"/syslinux.cfg", "PATH /isolinux/\nUI sub/menu.c32\nLABEL a\nKERNEL /k\n"}, {"/k", "k"}},
              {"/sub/menu.c32", "/isolinux/sub/menu.c32"}, {}, {}, 1, 1, ""},
    ReachCase{"ConfigMovesTheWorkingFolder",
              {{"/syslinux.cfg", "DEFAULT go\nLABEL go\nCONFIG /boot/real.cfg /boot/\n"},
               {"/boot/real.cfg", "UI menu\n"}, {"/boot/menu.c32", kMenu}},
              {"/boot/menu.c32"}, {}, {}, 0, 0, ""},
    ReachCase{"MissingIncludesNamedWithTheirIncluder",
              {{"/syslinux.cfg", "UI menu.c32\nINCLUDE /isolinux/txt.cfg\n"},
               {"/isolinux/txt.cfg", "INCLUDE gone.cfg\nMENU INCLUDE /also/gone.cfg\n"},
               {"/menu.c32", kMenu}},
              {"/menu.c32"}, {{"/gone.cfg", "/isolinux/txt.cfg"}, {"/also/gone.cfg", "/isolinux/txt.cfg"}},
              {}, 0, 0, ""},
    ReachCase{"KernelsRunByTheirExtension",
              {{"/syslinux.cfg", "LABEL a\nKERNEL /x.bin\nLABEL b\nKERNEL pxe.0\nLABEL c\nKERNEL hdt.c32\n"
                                 "LABEL d\nLINUX /vmlinuz.bin\nLABEL e\nKERNEL /vmlinuz\n"},
               {"/x.bin", "x"}},
              {}, {}, {{"a", "/x.bin"}, {"b", "pxe.0"}, {"c", "hdt.c32"}}, 5, 1, ""},
    ReachCase{"NoConfiguration", {}, {}, {}, {}, 0, 0, "不会出现在U盘上"},
    ReachCase{"NeitherMenuNorEntries", {{"/syslinux.cfg", "TIMEOUT 10\n"}}, {}, {}, {}, 0, 0,
              "没有菜单，也没有可启动的菜单项"},
    ReachCase{"EveryKernelMissingAndNoMenu",
              {{"/syslinux.cfg", "LABEL a\nKERNEL /gone\nLABEL b\nKERNEL /also\n"}},
              {}, {}, {}, 2, 0, "2 个菜单项"},
    ReachCase{"MenuMissingAndEveryKernelMissing",
              {{"/syslinux.cfg", "UI sub/menu.c32\nLABEL a\nKERNEL /gone\n"}},
              {"/sub/menu.c32"}, {}, {}, 1, 0, "sub/menu.c32"},
    ReachCase{"MenuMissingButAKernelIsThere",
              {{"/syslinux.cfg", "UI sub/menu.c32\nLABEL a\nKERNEL /k\n"}, {"/k", "k"}},
              {"/sub/menu.c32"}, {}, {}, 1, 1, ""}),
    [](const testing::TestParamInfo<ReachCase>& p) { return p.param.name; });
// clang-format on

TEST(BootChainReachTest, ASuppliedMenuIsReachable) {
    // A menu that is named but absent, with no entries, fails unless the caller says the menu is
    // supplied.
    DriveFiles drive{{"/syslinux.cfg", "UI sub/menu.c32\n"}};
    const BootChainReport report = CheckBootChain(drive.Reader());
    EXPECT_FALSE(CheckBootReachable(report, false));
    EXPECT_TRUE(CheckBootReachable(report, true));
}

TEST(BootChainReachTest, WarningsNameFilesAndHow) {
    // No PATH is set, so the missing menu is looked for only under the root. gone.cfg is reported
    // with /syslinux.cfg as its includer, and /x.bs runs by its extension as a boot sector.
    DriveFiles drive{
        {"/syslinux.cfg", "UI sub/menu.c32\nINCLUDE gone.cfg\nLABEL a\nKERNEL /x.bs\n"}};
    const BootChainReport report = CheckBootChain(drive.Reader());
    EXPECT_EQ(DescribeMissingMenu(report),
              "配置文件要用的菜单模块 sub/menu.c32 不会出现在U盘上，启动时将无法显示菜单。"
              "SYSLINUX 会依次在 /sub/menu.c32 找它。");
    EXPECT_EQ(DescribeMissingIncludes(report),
              "以下配置文件不会出现在U盘上，其中的菜单项和设置都不会被读到：\n"
              "/gone.cfg（由 /syslinux.cfg 引用）");
    EXPECT_EQ(DescribeKernelsRunOtherwise(report),
              "以下菜单项的 KERNEL 文件按扩展名不会作为 Linux 内核启动：\n"
              "a：/x.bs，将作为引导扇区运行");
}

}  // namespace
}  // namespace brinlo
