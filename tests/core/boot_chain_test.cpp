/*
 * Checks what CheckBootChain finds when it walks a drive's SYSLINUX configuration the way the
 * loader would. It checks which menu module is named, where on the drive it is found and what
 * format its bytes have. It also checks which libraries an ELF menu pulls in, and which of those
 * libraries or of the entries' boot files are absent. A parameterised table checks the report
 * fields and whether CheckLegacyLoaderRuns refuses the result. Single tests cover a named starting
 * configuration, a truncated ELF menu and real host modules. The texts tests build reports by hand
 * and check the exact wording of each refusal and warning.
 */
#include "core/boot_chain.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/drive_files.h"
#include "tests/support/elf_image.h"

namespace brinlo {
namespace {

using test::DriveFiles;
using test::HostModule;
using test::MakeCom32Module;
using test::MakeElfModule;
using Missing = std::vector<std::pair<std::string, std::string>>;

// One entry whose kernel and initrd live in different folders. In OldMenuAndAllFiles the drive
// holds /ELS/SERVER/VMLINUZ and no boot file is reported missing, so lookups ignore case.
const std::string kKernelEntries =
    "LABEL server\n KERNEL /els/server/vmlinuz\n APPEND initrd=/initrd.gz\n";

// The expected report for one drive; fields left at their defaults expect an empty or absent
// result.
struct ChainCase {
    std::string name{};
    DriveFiles drive{};
    std::string menu_name{};
    // Where the menu was found on the drive. It stays empty when no searched path holds it, as in
    // MenuNotThere, where the only copy sits in /isolinux/ and no PATH points there.
    std::string menu_drive_path{};
    // MenuNotThere and KernelBootedDirectly keep this default, so a report without a found menu
    // also holds kUnknown.
    ModuleFormat menu_format = ModuleFormat::kUnknown;
    // Libraries the menu needs, through its libraries too, in first-seen order and by file name.
    // In NewMenuWithLibrariesOnThePath the menu gives libutil.c32 and libmenu.c32. libmenu.c32
    // then adds libcom32.c32, while its /any/folder/libutil.c32 matches the libutil.c32 already
    // seen and ldlinux.c32 is left out.
    std::vector<std::string> needed_libraries{};
    std::vector<std::string> missing_libraries{};
    // Pairs of label and missing file as the configuration writes it. In MissingBootFiles, INITRD
    // /els/linux/a.gz,b.gz is split at the comma and b.gz resolves to /b.gz, so only
    // /els/linux/a.gz is missing. COM32 hdt finds /hdt.c32, and LOCALBOOT and BOOT's initrd=
    // argument add nothing.
    Missing missing_boot_files{};
    bool refused = false;
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class CheckBootChainTest : public testing::TestWithParam<ChainCase> {};

TEST_P(CheckBootChainTest, FindsWhatTheLoaderWillMiss) {
    ChainCase c = GetParam();
    const BootChainReport report = CheckBootChain(c.drive.Reader());
    EXPECT_EQ(report.menu_name, c.menu_name);
    EXPECT_EQ(report.menu_drive_path, c.menu_drive_path);
    EXPECT_EQ(report.menu_format, c.menu_format);
    EXPECT_EQ(report.needed_libraries, c.needed_libraries);
    EXPECT_EQ(report.missing_libraries, c.missing_libraries);
    EXPECT_EQ(report.missing_boot_files, c.missing_boot_files);
    // No menu in the table is a damaged ELF file, so every case expects an empty library error.
    EXPECT_EQ(report.library_error, "");
    // In the table a missing menu and a COM32 menu pass, while an ELF menu, an empty file and
    // unrecognised bytes are refused. MenuFoundAlongThePath is refused because the empty
    // /b/menu.c32 is the copy reported, although /a/menu.c32 is a COM32 module.
    EXPECT_EQ(!CheckLegacyLoaderRuns(report).has_value(), c.refused);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Drives, CheckBootChainTest,
    testing::Values(
        ChainCase{
            .name = "OldMenuAndAllFiles",
            .drive = {{"/syslinux.cfg", "UI menu.c32\n" + kKernelEntries},
                      {"/menu.c32", MakeCom32Module()},
                      {"/ELS/SERVER/VMLINUZ", "k"}, {"/initrd.gz", "i"}},
            .menu_name = "menu.c32", .menu_drive_path = "/menu.c32",
            .menu_format = ModuleFormat::kCom32},
        ChainCase{
            .name = "NewMenuWithoutItsLibrary",
            .drive = {{"/syslinux.cfg", "DEFAULT menu.c32\n" + kKernelEntries},
                      {"/menu.c32", MakeElfModule({"libutil.c32"}).bytes},
                      {"/els/server/vmlinuz", "k"}, {"/initrd.gz", "i"}},
            .menu_name = "menu.c32", .menu_drive_path = "/menu.c32",
            .menu_format = ModuleFormat::kElf,
            .needed_libraries = {"libutil.c32"}, .missing_libraries = {"libutil.c32"},
            .refused = true},
        ChainCase{
            .name = "NewMenuWithLibrariesOnThePath",
            .drive = {{"/syslinux.cfg", "UI vesamenu\nPATH /lib\n"},
                      {"/vesamenu.c32", MakeElfModule({"libutil.c32", "libmenu.c32"}).bytes},
                      {"/lib/libmenu.c32",
                       MakeElfModule({"/any/folder/libutil.c32", "libcom32.c32", "ldlinux.c32"}).bytes},
                      {"/lib/libutil.c32", MakeElfModule({}).bytes}},
            .menu_name = "vesamenu", .menu_drive_path = "/vesamenu.c32",
            .menu_format = ModuleFormat::kElf,
            .needed_libraries = {"libutil.c32", "libmenu.c32", "libcom32.c32"},
            .missing_libraries = {"libcom32.c32"},
            .refused = true},
        ChainCase{
            .name = "MenuFoundAlongThePath",
            .drive = {{"/syslinux.cfg", "UI menu.c32\nPATH /a:/b\n"},
                      {"/a/menu.c32", MakeCom32Module()}, {"/b/menu.c32", ""}},
            .menu_name = "menu.c32", .menu_drive_path = "/b/menu.c32",
            .menu_format = ModuleFormat::kEmpty, .refused = true},
        ChainCase{
            .name = "UnknownMenu",
            .drive = {{"/syslinux.cfg", "UI menu.c32\n"}, {"/menu.c32", "<html>"}},
            .menu_name = "menu.c32", .menu_drive_path = "/menu.c32",
            .menu_format = ModuleFormat::kUnknown, .refused = true},
        ChainCase{
            .name = "MenuNotThere",
            .drive = {{"/syslinux.cfg", "UI menu.c32\n"}, {"/isolinux/menu.c32", MakeCom32Module()}},
            .menu_name = "menu.c32"},
        ChainCase{
            .name = "KernelBootedDirectly",
            .drive = {{"/syslinux.cfg", "DEFAULT server\n" + kKernelEntries},
                      {"/els/server/vmlinuz", "k"}, {"/initrd.gz", "i"}}},
        ChainCase{
            .name = "MissingBootFiles",
            .drive = {{"/syslinux.cfg",
                       "UI menu.c32\n" + kKernelEntries +
                       "LABEL linux\n LINUX /els/linux/bzImage\n INITRD /els/linux/a.gz,b.gz\n"
                       "LABEL hdt\n COM32 hdt\nLABEL chain\n KERNEL chain.c32\n"
                       "LABEL disk\n LOCALBOOT 0\nLABEL dos\n BOOT dos.bin initrd=not-an-initrd\n"
                       "LABEL more\n CONFIG more.cfg\n"},
                      {"/menu.c32", MakeCom32Module()}, {"/els/linux/bzimage", "k"},
                      {"/b.gz", "i"}, {"/hdt.c32", MakeCom32Module()}},
            .menu_name = "menu.c32", .menu_drive_path = "/menu.c32",
            .menu_format = ModuleFormat::kCom32,
            .missing_boot_files = {{"server", "/els/server/vmlinuz"}, {"server", "/initrd.gz"},
                                   {"linux", "/els/linux/a.gz"}, {"chain", "chain.c32"},
                                   {"dos", "dos.bin"}, {"more", "more.cfg"}}},
        ChainCase{
            .name = "ThroughConfig",
            .drive = {{"/syslinux.cfg",
                       "DEFAULT boot\nLABEL boot\n CONFIG /isolinux/isolinux.cfg /isolinux\n"},
                      {"/isolinux/isolinux.cfg", "UI menu.c32\nLABEL a\n KERNEL vmlinuz\n"},
                      {"/isolinux/menu.c32", MakeCom32Module()}, {"/menu.c32", ""}},
            .menu_name = "menu.c32", .menu_drive_path = "/isolinux/menu.c32",
            .menu_format = ModuleFormat::kCom32,
            .missing_boot_files = {{"a", "vmlinuz"}}}),
    [](const testing::TestParamInfo<ChainCase>& p) { return p.param.name; });
// clang-format on

TEST(CheckBootChainTest, ReadsTheConfigNamed) {
    DriveFiles drive{{"/isolinux/isolinux.cfg", "UI menu.c32\n"},
                     {"/isolinux/menu.c32", MakeCom32Module()}};
    // The second argument names the configuration to start from, so no /syslinux.cfg is needed. UI
    // menu.c32 is then found beside it in /isolinux/, where MenuNotThere shows it is not found
    // from /syslinux.cfg.
    const BootChainReport report = CheckBootChain(drive.Reader(), "/isolinux/isolinux.cfg");
    EXPECT_EQ(report.menu_drive_path, "/isolinux/menu.c32");
}

TEST(CheckBootChainTest, ReportsAnUnreadableElfMenu) {
    std::string menu = MakeElfModule({"libutil.c32"}).bytes;
    // Cutting four bytes leaves the file still detected as ELF but its library list unreadable.
    // The report then lists no libraries and puts the failure, prefixed with the drive path, in
    // library_error.
    menu.resize(menu.size() - 4);
    DriveFiles drive{{"/syslinux.cfg", "UI menu.c32\n"}, {"/menu.c32", menu}};
    const BootChainReport report = CheckBootChain(drive.Reader());
    EXPECT_EQ(report.menu_format, ModuleFormat::kElf);
    EXPECT_TRUE(report.needed_libraries.empty());
    EXPECT_TRUE(report.library_error.starts_with("/menu.c32: ")) << report.library_error;
}

TEST(CheckBootChainTest, RealSyslinux6Menu) {
    const auto menu = HostModule("menu.c32");
    const auto libutil = HostModule("libutil.c32");
    // Uses modules found on the host; without both, the test is skipped rather than failed.
    if (!menu || !libutil) GTEST_SKIP() << "no SYSLINUX 6 modules on this host";
    DriveFiles drive{{"/syslinux.cfg", "UI menu.c32\n"}, {"/menu.c32", *menu}};
    BootChainReport report = CheckBootChain(drive.Reader());
    EXPECT_EQ(report.menu_format, ModuleFormat::kElf);
    EXPECT_EQ(report.missing_libraries, std::vector<std::string>{"libutil.c32"});
    // Put adds the library to the same drive, and a second walk must find it and report nothing
    // missing.
    drive.Put("/libutil.c32", *libutil);
    report = CheckBootChain(drive.Reader());
    EXPECT_EQ(report.needed_libraries, std::vector<std::string>{"libutil.c32"});
    EXPECT_TRUE(report.missing_libraries.empty());
}

// A report holding only a found menu of the given format, for testing the texts without a drive.
BootChainReport MenuReport(ModuleFormat format) {
    BootChainReport report;
    report.menu_name = "menu.c32";
    report.menu_drive_path = "/menu.c32";
    report.menu_format = format;
    return report;
}

// Each unusable menu format gets its own refusal naming the menu's drive path. A COM32 menu, and a
// report with no menu at all, both pass.
TEST(BootChainTextsTest, RefusalsSayWhichFileAndWhy) {
    const auto elf = CheckLegacyLoaderRuns(MenuReport(ModuleFormat::kElf));
    ASSERT_FALSE(elf);
    EXPECT_EQ(elf.error(),
              "/menu.c32 是新版 SYSLINUX（5.x/6.x）的 ELF 模块，本程序携带的 SYSLINUX 3.82 "
              "无法运行它，U盘启动后只会停在 boot: 提示符，不会出现菜单。请换用 SYSLINUX 3.x "
              "配套的菜单模块后再制作。");
    const auto empty = CheckLegacyLoaderRuns(MenuReport(ModuleFormat::kEmpty));
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().find("/menu.c32 是空文件"), std::string::npos);
    const auto unknown = CheckLegacyLoaderRuns(MenuReport(ModuleFormat::kUnknown));
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("/menu.c32 不是 SYSLINUX 能运行的菜单模块"), std::string::npos);
    EXPECT_EQ(unknown.error().find("旧"), std::string::npos);
    EXPECT_TRUE(CheckLegacyLoaderRuns(MenuReport(ModuleFormat::kCom32)));
    EXPECT_TRUE(CheckLegacyLoaderRuns(BootChainReport{}));
}

// The missing-menu text appears only while a menu is named but has no drive path. The library text
// lists each missing library in order, joined by a list separator.
TEST(BootChainTextsTest, MissingMenuAndLibraries) {
    BootChainReport report;
    EXPECT_EQ(DescribeMissingMenu(report), "");
    report.menu_name = "vesamenu.c32";
    EXPECT_EQ(DescribeMissingMenu(report),
              "配置文件要用的菜单模块 vesamenu.c32 不会出现在U盘上，启动时将无法显示菜单。");
    report.menu_drive_path = "/vesamenu.c32";
    EXPECT_EQ(DescribeMissingMenu(report), "");
    EXPECT_EQ(DescribeMissingLibraries(report), "");
    report.missing_libraries = {"libutil.c32", "libcom32.c32"};
    EXPECT_EQ(DescribeMissingLibraries(report),
              "菜单模块 /vesamenu.c32 需要的库 libutil.c32、libcom32.c32 不会出现在U盘上，"
              "启动时将无法显示菜单。");
}

// Up to five missing files are listed one per line, label then path. Beyond that, a last line
// gives the total: 7 here, after c to g are added to the first two.
TEST(BootChainTextsTest, ListsUpToFiveMissingFilesAndTheCount) {
    BootChainReport report;
    EXPECT_EQ(DescribeMissingBootFiles(report), "");
    report.missing_boot_files = {{"a", "/a"}, {"b", "/b"}};
    EXPECT_EQ(DescribeMissingBootFiles(report),
              "以下菜单项要用的文件不会出现在U盘上，选择这些菜单项将无法启动：\na：/a\nb：/b");
    for (const char* label : {"c", "d", "e", "f", "g"}) {
        report.missing_boot_files.emplace_back(label, std::string("/") + label);
    }
    EXPECT_EQ(DescribeMissingBootFiles(report),
              "以下菜单项要用的文件不会出现在U盘上，选择这些菜单项将无法启动："
              "\na：/a\nb：/b\nc：/c\nd：/d\ne：/e\n……共 7 处缺失。");
}

}  // namespace
}  // namespace brinlo
