// The UEFI half of a drive as planned from the drive-to-be, and an
// /EFI/BOOT of another loader found on a volume made with the real tools.
#include "linux/boot/efi_boot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/host_file.h"
#include "tests/core/drive_files.h"
#include "tests/fat/image_files.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::DriveFiles;

// Tests PlanEfiBoot, which plans the /EFI entries for a drive from its configuration as read
// through DriveFiles. It also tests DescribeFirmwares, which turns a plan into the line naming
// where the drive boots, and DescribeForeignEfiBoot, which compares an existing volume's /EFI/BOOT
// with a plan. Each test builds the drive in memory and plans with the 64-bit build or with both
// builds, then checks entry paths and sources, warnings, BIOS-only kernels and error text. Tests
// that need an EFI build skip where its loader is not a regular file, which is all Installed
// checks.
bool Installed(const EfiBuild& build) { return fs::is_regular_file(build.loader); }

// The planned drive paths in order, so tests see folders listed before what they hold.
std::vector<std::string> Paths(const EfiBoot& efi) {
    std::vector<std::string> paths;
    for (const DriveEntry& entry : efi.entries) paths.emplace_back(entry.drive_path);
    return paths;
}

// A real kernel whose setup header declares the 64-bit EFI handover.
std::string Kernel64() { return ReadHostFile("/boot/memtest86+x64.bin").value_or(""); }

// Skips every test in the fixture when the 64-bit build's loader is absent.
class EfiBootTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Installed(kEfi64Build)) GTEST_SKIP() << "syslinux-efi is not installed";
    }
};

TEST_F(EfiBootTest, EachBuildGetsItsLoaderModulesAndConfiguration) {
    // A real 64-bit kernel at /k, so no warning and no BIOS-only kernel is expected.
    DriveFiles drive{{"/syslinux.cfg", "PATH /isolinux/\nUI vesamenu.c32\nLABEL a\nKERNEL /k\n"},
                     {"/k", Kernel64()}};
    const auto efi = PlanEfiBoot(drive.Reader(), {kEfi64Build});
    ASSERT_TRUE(efi) << efi.error();
    // Expected order: folders, the loader as BOOTX64.EFI, ldlinux.e64, the x64 modules folder with
    // vesamenu.c32 followed by its two libraries, and the configuration last.
    EXPECT_EQ(Paths(*efi),
              (std::vector<std::string>{"/EFI", "/EFI/BOOT", "/EFI/BOOT/BOOTX64.EFI",
                                        "/EFI/BOOT/ldlinux.e64", "/EFI/BOOT/x64",
                                        "/EFI/BOOT/x64/vesamenu.c32", "/EFI/BOOT/x64/libutil.c32",
                                        "/EFI/BOOT/x64/libcom32.c32", "/EFI/BOOT/syslinux.cfg"}));
    // Index 2 is BOOTX64.EFI, sourced from the build's loader; index 5 is vesamenu.c32 from the
    // build's modules folder.
    EXPECT_EQ(fs::path(efi->entries[2].source_tail), kEfi64Build.loader);
    EXPECT_EQ(fs::path(efi->entries[5].source_tail), kEfi64Build.modules_dir / "vesamenu.c32");
    const DriveEntry& config = efi->entries.back();
    // The configuration's source is a generated file, read back to check its recorded size and its
    // text.
    const std::string text = test::ReadAll(fs::path(config.source_tail));
    EXPECT_EQ(config.size, text.size());
    // PATH is rewritten to the x64 modules folder, and the tree's line is kept after it as a
    // comment.
    EXPECT_NE(text.find("\nPATH /EFI/BOOT/x64/\n# PATH /isolinux/\nUI vesamenu.c32\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(efi->warnings.empty());
    EXPECT_TRUE(efi->kernels_bios_only.empty());
}

// The generated configuration exists while the plan is alive and is removed once the only holder
// of the plan goes out of scope at the closing brace.
TEST_F(EfiBootTest, TheConfigurationCopyGoesWithTheLastHolder) {
    DriveFiles drive{{"/syslinux.cfg", "UI menu.c32\n"}};
    fs::path copy;
    {
        const auto efi = PlanEfiBoot(drive.Reader(), {kEfi64Build});
        ASSERT_TRUE(efi) << efi.error();
        copy = efi->entries.back().source_tail;
        EXPECT_TRUE(fs::exists(copy));
    }
    EXPECT_FALSE(fs::exists(copy));
}

TEST_F(EfiBootTest, The32BitBuildJoinsWhereItIsInstalled) {
    if (!Installed(kEfi32Build)) GTEST_SKIP() << "no efi32 build here";
    DriveFiles drive{{"/syslinux.cfg", "UI menu.c32\n"}};
    // With no builds passed, the plan includes the 32-bit build where it is installed and sets
    // uefi32.
    const auto efi = PlanEfiBoot(drive.Reader());
    ASSERT_TRUE(efi) << efi.error();
    EXPECT_TRUE(efi->uefi32);
    const auto paths = Paths(*efi);
    // The 32-bit build brings its own loader, ldlinux.e32, ia32 modules and a separate
    // syslia32.cfg.
    for (const char* path :
         {"/EFI/BOOT/BOOTIA32.EFI", "/EFI/BOOT/ldlinux.e32", "/EFI/BOOT/ia32/menu.c32",
          "/EFI/BOOT/ia32/libutil.c32", "/EFI/BOOT/syslia32.cfg"}) {
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
    }
    // Both loaders work from /EFI/BOOT: no module may lie there itself.
    for (const std::string& path : paths) {
        EXPECT_FALSE(path.ends_with(".c32") && fs::path(path).parent_path() == "/EFI/BOOT") << path;
    }
    // With both builds planned, the firmwares line lists 64-bit and 32-bit UEFI together.
    EXPECT_NE(DescribeFirmwares(*efi, {true, true, true}).find("64 位 UEFI、32 位 UEFI"),
              std::string::npos);
}

TEST_F(EfiBootTest, NamesKernelsWithoutTheStubAndModulesWithoutAnEfiBuild) {
    // old is 1024 filler bytes with no EFI stub, new is a real 64-bit kernel, gone does not exist,
    // and fancy.c32 has no EFI build.
    DriveFiles drive{{"/syslinux.cfg",
                      "UI fancy.c32\nLABEL old\nKERNEL /boot/old\nLABEL new\nLINUX /boot/new\n"
                      "LABEL gone\nKERNEL /boot/gone\n"},
                     {"/boot/old", std::string(1024, 'x')},
                     {"/boot/new", Kernel64()}};
    const auto efi = PlanEfiBoot(drive.Reader(), {kEfi64Build});
    ASSERT_TRUE(efi) << efi.error();
    // Only old is listed: the absent gone kernel is not, and new starts under UEFI.
    EXPECT_EQ(efi->kernels_bios_only, (std::vector<std::string>{"old"}));
    // The module warning comes first, then the kernel warning, written as label, Chinese colon,
    // path.
    ASSERT_EQ(efi->warnings.size(), 2u);
    EXPECT_NE(efi->warnings[0].find("fancy.c32"), std::string::npos) << efi->warnings[0];
    EXPECT_NE(efi->warnings[1].find("old：/boot/old"), std::string::npos) << efi->warnings[1];
    EXPECT_EQ(efi->warnings[1].find("/boot/new"), std::string::npos) << efi->warnings[1];
    // The line names old as BIOS-only and puts the Secure Boot note beside 64-bit UEFI.
    const std::string firmwares = DescribeFirmwares(*efi, {true, true, false});
    EXPECT_NE(firmwares.find("菜单项 old 的内核只能用 BIOS"), std::string::npos) << firmwares;
    // Secure Boot is said in the same line, beside the UEFI it concerns.
    EXPECT_NE(firmwares.find("64 位 UEFI（须关闭安全启动"), std::string::npos) << firmwares;
}

// A required build with a missing loader fails the plan, naming the path and --no-efi. The same
// build marked optional is dropped, and uefi32 stays false.
TEST_F(EfiBootTest, RefusedWhenARequiredBuildIsMissing) {
    EfiBuild missing = kEfi64Build;
    missing.loader = "/nonexistent/syslinux.efi";
    DriveFiles drive{{"/syslinux.cfg", "UI menu.c32\n"}};
    const auto efi = PlanEfiBoot(drive.Reader(), {missing});
    ASSERT_FALSE(efi);
    EXPECT_NE(efi.error().find("/nonexistent/syslinux.efi"), std::string::npos);
    EXPECT_NE(efi.error().find("--no-efi"), std::string::npos);
    EfiBuild optional = missing;
    optional.required = false;
    const auto without = PlanEfiBoot(drive.Reader(), {kEfi64Build, optional});
    ASSERT_TRUE(without) << without.error();
    EXPECT_FALSE(without->uefi32);
}

TEST(FirmwaresTest, WithoutEfiOnlyBios) {
    // An empty plan names only BIOS, says --no-efi left EFI boot unwritten, and says nothing about
    // Secure Boot.
    const std::string bios = DescribeFirmwares(EfiBoot{}, {true, true, true});
    EXPECT_EQ(bios, "可启动的固件：BIOS（传统模式）；按 --no-efi 没有写入 EFI 引导。");
    EXPECT_EQ(bios.find("安全启动"), std::string::npos);
}

// No BIOS where the MBR has no code to start the partition, no 32-bit
// UEFI where the default kernel has no entry for it.
TEST(FirmwaresTest, NamesOnlyWhereTheDefaultStarts) {
    // One /EFI folder entry is enough for the plan to count as writing EFI boot.
    EfiBoot both;
    both.entries.push_back(MakeDriveEntry("/EFI", {}, true, 0));
    both.uefi32 = true;
    // The expected line names 64-bit UEFI with the unsigned-loader note, then explains why BIOS
    // and 32-bit UEFI are left out.
    EXPECT_EQ(DescribeFirmwares(both, {true, true, false}, false),
              "可启动的固件：64 位 UEFI（须关闭安全启动，写入的 EFI 引导程序没有签名）；BIOS "
              "不能启动：磁盘的 MBR 没有引导代码（加 --mbr 写入）；默认菜单项的内核不能在 32 位 "
              "UEFI 下启动。");
}

// What a volume's /EFI/BOOT holds against what this run writes there.
struct ForeignCase {
    const char* name;
    // Drive path and bytes; "@ours" for this build's loader, "@folder" for a folder.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> named;  // in the warning; none: no warning
};

// Each case fills a fresh volume's /EFI/BOOT and checks which names the warning holds.
class ForeignEfiBootTest : public testing::TestWithParam<ForeignCase> {};

// Plans a drive with only UI menu.c32, then builds a 40 MiB FAT32 volume with mtools holding
// /EFI/BOOT plus the case's files.
TEST_P(ForeignEfiBootTest, NamesAnotherLoadersFiles) {
    if (!Installed(kEfi64Build)) GTEST_SKIP() << "syslinux-efi is not installed";
    DriveFiles drive{{"/syslinux.cfg", "UI menu.c32\n"}};
    const auto efi = PlanEfiBoot(drive.Reader(), {kEfi64Build});
    ASSERT_TRUE(efi) << efi.error();
    test::TempDir dir;
    const fs::path image = dir / "fat.img";
    test::MakeFatImage(image, 40 * 1024 * 1024, {"-F", "32"});
    test::RunTool({"mmd", "-i", image.string(), "::/EFI", "::/EFI/BOOT"});
    // Each file is written to the temp folder under its own name and copied in with mcopy. @folder
    // makes a folder with mmd instead, and @ours copies the build's real loader.
    for (const auto& [path, bytes] : GetParam().files) {
        fs::path source = dir / fs::path(path).filename();
        if (bytes == "@folder") {
            test::RunTool({"mmd", "-i", image.string(), "::" + path});
            continue;
        }
        if (bytes == "@ours") {
            source = kEfi64Build.loader;
        } else {
            test::WriteAll(source, bytes);
        }
        test::RunTool({"mcopy", "-i", image.string(), source.string(), "::" + path});
    }
    const auto volume = test::OpenImage(image.string());
    ASSERT_TRUE(volume) << volume.error();
    const std::string warning = DescribeForeignEfiBoot(*volume, *efi);
    // A case with no names expects an empty warning.
    if (GetParam().named.empty()) {
        EXPECT_EQ(warning, "");
        return;
    }
    EXPECT_NE(warning.find("/EFI/BOOT"), std::string::npos) << warning;
    // Named: a BOOTX64.EFI whose bytes differ from the build's loader, or a file the plan does not
    // write, such as grubx64.efi. Not named: an earlier run's syslinux.cfg or x64 folder.
    for (const std::string& name : GetParam().named) {
        EXPECT_NE(warning.find(name), std::string::npos) << name << " in " << warning;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Volumes, ForeignEfiBootTest, testing::Values(
    ForeignCase{"EmptyFolder", {}, {}},
    ForeignCase{"OurLoaderFromAnEarlierRun", {{"/EFI/BOOT/BOOTX64.EFI", "@ours"}}, {}},
    ForeignCase{"AnEarlierRunOfThisTool", {{"/EFI/BOOT/BOOTX64.EFI", "@ours"},
                                           {"/EFI/BOOT/syslinux.cfg", "UI other.c32\n"},
                                           {"/EFI/BOOT/x64", "@folder"}},
                {}},
    ForeignCase{"AnotherLoaderOfTheSameName", {{"/EFI/BOOT/BOOTX64.EFI", "another loader"}},
                {"BOOTX64.EFI"}},
    ForeignCase{"AnotherLoadersOwnFiles", {{"/EFI/BOOT/BOOTX64.EFI", "@ours"},
                                           {"/EFI/BOOT/grubx64.efi", "grub"}},
                {"grubx64.efi"}}),
    [](const testing::TestParamInfo<ForeignCase>& p) { return p.param.name; });
// clang-format on

}  // namespace
}  // namespace brinlo::linux_port
