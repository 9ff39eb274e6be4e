// The entry the loader starts when nobody chooses, and the firmwares it
// starts a kernel under: a menu starts at MENU DEFAULT, else at the label
// a UI configuration's DEFAULT names, else at its first label; with no
// menu DEFAULT is a command line. A menu with no label at all, a missing
// kernel or initrd, an EFI application, and a kernel for the other UEFI
// width each leave the firmware out, and out of all of them is refused.
#include <gtest/gtest.h>

#include <string>

#include "core/boot_chain.h"
#include "tests/core/drive_files.h"
#include "tests/support/kernel_image.h"

namespace brinlo {
namespace {

using test::DriveFiles;

struct DefaultCase {
    const char* name;
    DriveFiles drive;
    std::string label;    // the default entry's label
    Firmwares starts;     // of BIOS, 64-bit and 32-bit UEFI
    std::string refusal;  // a piece of it; empty when it starts somewhere
    // The configuration that sets the entry out, which a refusal names.
    std::string config = "/syslinux.cfg";
};

// The configuration as the source holds it: the tools copy the source's
// isolinux/isolinux.cfg to /syslinux.cfg and the rest where it stands.
std::string Shown(const std::string& drive_path) {
    return drive_path == "/syslinux.cfg" ? "isolinux/isolinux.cfg" : drive_path.substr(1);
}

class DefaultEntryTest : public testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultEntryTest, StartsWhereItsKernelCan) {
    DefaultCase c = GetParam();
    const BootChainReport report = CheckBootChain(c.drive.Reader());
    EXPECT_EQ(report.default_entry.label, c.label);
    EXPECT_EQ(report.default_entry.config_file, c.config);
    const auto starts = CheckDefaultStarts(report, {true, true, true}, Shown);
    if (c.refusal.empty()) {
        ASSERT_TRUE(starts) << starts.error();
        EXPECT_EQ(*starts, c.starts);
    } else {
        ASSERT_FALSE(starts);
        EXPECT_NE(starts.error().find(c.refusal), std::string::npos) << starts.error();
        EXPECT_NE(starts.error().find("请修改 " + Shown(c.config) + "，"), std::string::npos)
            << starts.error();
    }
}

const std::string kBios = test::MakeKernelHeader(false);
const std::string k64 = test::MakeKernelHeader(true);
const std::string kPe = [] {
    std::string bytes(256, '\0');
    bytes.replace(0, 2, "MZ");
    bytes[0x3c] = '\x80';
    bytes.replace(0x80, 6, std::string("PE\0\0\x64\x86", 6));
    return bytes;
}();

// clang-format off
INSTANTIATE_TEST_SUITE_P(Configs, DefaultEntryTest, testing::Values(
    DefaultCase{"MenuDefaultOutranksDefault",
        {{"/syslinux.cfg", "UI menu.c32\nDEFAULT b\nLABEL a\nKERNEL /k64\nMENU DEFAULT\nLABEL b\nKERNEL /gone\n"},
         {"/k64", k64}},
        "a", {true, true, false}, ""},
    DefaultCase{"AUiConfigurationsDefaultLabel",
        {{"/syslinux.cfg", "UI menu.c32\nDEFAULT b\nLABEL a\nKERNEL /gone\nLABEL b\nKERNEL /kb\n"},
         {"/kb", kBios}},
        "b", {true, false, false}, ""},
    DefaultCase{"AMenuStartsAtItsFirstLabel",
        {{"/syslinux.cfg", "DEFAULT menu.c32\nLABEL a\nKERNEL /gone\nLABEL b\nKERNEL /k64\n"},
         {"/k64", k64}},
        "a", {}, "/gone 不会出现在U盘上"},
    DefaultCase{"WithoutAMenuDefaultIsACommandLine",
        {{"/syslinux.cfg", "DEFAULT /k64 quiet\n"}, {"/k64", k64}},
        "", {true, true, false}, ""},
    DefaultCase{"AMissingInitrd",
        {{"/syslinux.cfg", "DEFAULT a\nLABEL a\nKERNEL /k64\nAPPEND initrd=/i.gz\n"}, {"/k64", k64}},
        "a", {}, "/i.gz 不会出现在U盘上"},
    DefaultCase{"AMenuWithNoLabel",
        {{"/syslinux.cfg", "UI menu.c32\nINCLUDE gone.cfg\n"}},
        "", {}, "没有一个 LABEL 菜单项"},
    DefaultCase{"AnEfiApplication",
        {{"/syslinux.cfg", "DEFAULT a\nLABEL a\nKERNEL /app.efi\n"}, {"/app.efi", kPe}},
        "a", {}, "是 EFI 应用程序"},
    DefaultCase{"NotAKernel",
        {{"/syslinux.cfg", "DEFAULT a\nLABEL a\nKERNEL /k\n"}, {"/k", "text"}},
        "a", {}, "不是 Linux 内核"},
    DefaultCase{"ALocalBootIsTheUsersChoice",
        {{"/syslinux.cfg", "DEFAULT a\nLABEL a\nLOCALBOOT 0\n"}},
        "a", {true, true, true}, ""},
    DefaultCase{"ALabelFromAnIncludedFile",
        {{"/syslinux.cfg", "UI menu.c32\nINCLUDE /isolinux/entries.cfg\n"},
         {"/isolinux/entries.cfg", "LABEL a\nKERNEL /gone\n"}},
        "a", {}, "/gone 不会出现在U盘上", "/isolinux/entries.cfg"},
    DefaultCase{"ADefaultCommandLineFromAnIncludedFile",
        {{"/syslinux.cfg", "INCLUDE /isolinux/start.cfg\nLABEL a\nKERNEL /k64\n"},
         {"/isolinux/start.cfg", "DEFAULT /gone quiet\n"}, {"/k64", k64}},
        "", {}, "/gone 不会出现在U盘上", "/isolinux/start.cfg"},
    DefaultCase{"ALabelOfTheConfigurationMovedTo",
        {{"/syslinux.cfg", "DEFAULT go\nLABEL go\nCONFIG /isolinux/real.cfg\n"},
         {"/isolinux/real.cfg", "DEFAULT a\nLABEL a\nKERNEL /app.efi\n"}, {"/app.efi", kPe}},
        "a", {}, "是 EFI 应用程序", "/isolinux/real.cfg"},
    // Nobody at the keyboard: when the wait runs out ONTIMEOUT runs, a
    // label or a command line, and must start wherever the default does.
    DefaultCase{"OnTimeoutACommandLineWhoseKernelIsMissing",
        {{"/syslinux.cfg", "UI menu.c32\nTIMEOUT 50\nONTIMEOUT /gone quiet\nLABEL a\nKERNEL /k64\n"},
         {"/k64", k64}},
        "a", {}, "ONTIMEOUT /gone 启动不了内核：/gone 不会出现在U盘上"},
    DefaultCase{"OnTimeoutALabelForTheBiosOnly",
        {{"/syslinux.cfg", "UI menu.c32\nTIMEOUT 50\nONTIMEOUT b\nLABEL a\nKERNEL /k64\nLABEL b\nKERNEL /kb\n"},
         {"/k64", k64}, {"/kb", kBios}},
        "a", {}, "在 64 位 UEFI 下，等待超时后 SYSLINUX 运行的 ONTIMEOUT b 启动不了内核：/kb 的内核头没有为 64 位 UEFI 声明入口"},
    DefaultCase{"OnTimeoutALocalBoot",
        {{"/syslinux.cfg", "UI menu.c32\nTIMEOUT 50\nONTIMEOUT hd\nLABEL a\nKERNEL /k64\nLABEL hd\nLOCALBOOT 0\n"},
         {"/k64", k64}},
        "a", {true, true, false}, ""},
    DefaultCase{"OnTimeoutFromAnIncludedMenu",
        {{"/syslinux.cfg", "UI menu.c32\nINCLUDE /isolinux/menu.cfg\n"},
         {"/isolinux/menu.cfg", "TIMEOUT 50\nONTIMEOUT b\nLABEL a\nKERNEL /k64\nLABEL b\nKERNEL /gone\n"},
         {"/k64", k64}},
        "a", {}, "ONTIMEOUT b 启动不了内核", "/isolinux/menu.cfg"},
    DefaultCase{"TotalTimeoutAlsoRunsOnTimeout",
        {{"/syslinux.cfg", "UI menu.c32\nTOTALTIMEOUT 600\nONTIMEOUT /gone\nLABEL a\nKERNEL /k64\n"},
         {"/k64", k64}},
        "a", {}, "ONTIMEOUT /gone 启动不了内核"},
    DefaultCase{"APromptTimesOutToOnTimeout",
        {{"/syslinux.cfg", "PROMPT 1\nTIMEOUT 50\nONTIMEOUT /gone\nDEFAULT /k64\n"}, {"/k64", k64}},
        "", {}, "ONTIMEOUT /gone 启动不了内核"},
    DefaultCase{"WithoutATimeoutOnTimeoutNeverRuns",
        {{"/syslinux.cfg", "UI menu.c32\nTIMEOUT 0\nONTIMEOUT /gone\nLABEL a\nKERNEL /k64\n"},
         {"/k64", k64}},
        "a", {true, true, false}, ""},
    DefaultCase{"WithoutAMenuOrPromptDefaultRunsAtOnce",
        {{"/syslinux.cfg", "TIMEOUT 50\nONTIMEOUT /gone\nDEFAULT /k64\n"}, {"/k64", k64}},
        "", {true, true, false}, ""},
    DefaultCase{"ASubmenusOnTimeoutIsItsOwn",
        {{"/syslinux.cfg", "UI menu.c32\nTIMEOUT 50\nLABEL a\nKERNEL /k64\n"
                           "MENU BEGIN more\nTIMEOUT 30\nONTIMEOUT /gone\nMENU END\n"},
         {"/k64", k64}},
        "a", {true, true, false}, ""}),
    [](const testing::TestParamInfo<DefaultCase>& p) { return p.param.name; });
// clang-format on

TEST(DefaultEntryTest, OnlyTheFirmwaresWrittenCount) {
    DriveFiles drive{{"/syslinux.cfg", "DEFAULT a\nLABEL a\nKERNEL /k64\n"},
                     {"/k64", test::MakeKernelHeader(true)}};
    const BootChainReport report = CheckBootChain(drive.Reader());
    const auto starts = CheckDefaultStarts(report, {true, false, true});
    ASSERT_TRUE(starts);
    EXPECT_EQ(*starts, (Firmwares{true, false, false}));
    // Written for 32-bit UEFI alone, a 64-bit kernel starts nowhere.
    const auto refused = CheckDefaultStarts(report, {false, false, true});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("没有为 32 位 UEFI 声明入口"), std::string::npos)
        << refused.error();
}

}  // namespace
}  // namespace brinlo
