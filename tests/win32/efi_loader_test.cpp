// The UEFI half the program writes itself after the seven steps, under
// Wine with real cmd, copy and xcopy, the stand-in installer and Debian's
// syslinux-efi files carried as the release would carry them.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#include "core/texts.h"
#include "tests/support/recording_prompter.h"
#include "tests/win32/test_support.h"
#include "win32/carried_efi.h"
#include "win32/prepare_drive.h"
#include "win32/scoped_handles.h"
#include "win32/system_error.h"
#include "win32/win32_texts.h"

namespace brinlo::win32 {
namespace {
namespace fs = std::filesystem;
using namespace brinlo::test;

// The title the boot test waits for on the serial console.
constexpr const char* kTitle = "Brinlo UEFI from Windows";

std::string DoneWithUefi() {
    return RecordingPrompter::Entry(
        "inform", brinlo::texts::kDoneCaption,
        std::string(brinlo::texts::kDoneText) + "\n" + std::string(texts::kDoneUefi));
}

class EfiLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        ClearScratchDrive();
        MakeSourceTree(source_.path());
        // The tree's menu is a 3.x module for the BIOS loader; UEFI gets
        // the carried efi64 build of the same name.
        WriteAll(source_.path() / "isolinux" / "isolinux.cfg",
                 std::string("UI menu.c32\nMENU TITLE ") + kTitle +
                     "\nLABEL brinlo\n  KERNEL /els/linux/images/vmlinuz\n"
                     "  APPEND initrd=/initrd.gz\n");
        // A COM32R module as SYSLINUX 3.x built them: its signature, then
        // code the test never runs.
        WriteAll(source_.path() / "isolinux" / "menu.c32",
                 std::string("\xb8\xff\x4c\xcd\x21", 5) + std::string(2043, '\0'));
    }
    void TearDown() override { ClearScratchDrive(); }

    Outcome Run() { return PrepareDrive(kScratchDrive, prompter_); }

    static CarriedEfi Carried() {
        const auto efi = FindCarriedEfi();
        if (!efi || !*efi) throw std::runtime_error("the test program carries no UEFI loader");
        return **efi;
    }

    fs::path drive_ = fs::path(std::string(kScratchDrive) + "\\");
    fs::path efi_boot_ = drive_ / "EFI" / "BOOT";
    TempDir source_;
    TempDir records_;
    ScopedEnv log_env_{"BRINLO_STANDIN_LOG", (records_.path() / "installer.log").string()};
    ScopedCurrentDir in_source_{source_.path()};
    RecordingPrompter prompter_{true};
};

TEST_F(EfiLoaderTest, WritesTheUefiLoaderAfterTheStepsAndSaysSo) {
    ASSERT_EQ(Run(), Outcome::kSucceeded) << testing::PrintToString(prompter_.shown);
    ASSERT_FALSE(prompter_.shown.empty());
    EXPECT_EQ(prompter_.shown.back(), DoneWithUefi());

    const CarriedEfi efi = Carried();
    EXPECT_EQ(ReadAll(efi_boot_ / "BOOTX64.EFI"), efi.loader);
    EXPECT_EQ(ReadAll(efi_boot_ / "ldlinux.e64"), efi.core);
    // The menu the configuration runs, its EFI build, and its library.
    ASSERT_NE(efi.Module("menu.c32"), nullptr);
    EXPECT_EQ(ReadAll(efi_boot_ / "x64" / "menu.c32"), *efi.Module("menu.c32"));
    EXPECT_NE(ReadAll(efi_boot_ / "x64" / "menu.c32"), ReadAll(drive_ / "menu.c32"));
    ASSERT_NE(efi.Module("libutil.c32"), nullptr);
    EXPECT_EQ(ReadAll(efi_boot_ / "x64" / "libutil.c32"), *efi.Module("libutil.c32"));
    // Only what the configuration needs.
    EXPECT_FALSE(fs::exists(efi_boot_ / "x64" / "vesamenu.c32"));

    const std::string config = ReadAll(efi_boot_ / "syslinux.cfg");
    EXPECT_NE(config.find(std::string("MENU TITLE ") + kTitle), std::string::npos) << config;
    EXPECT_NE(config.find("/EFI/BOOT/x64"), std::string::npos) << config;
    EXPECT_NE(config.find("/els/linux/images/vmlinuz"), std::string::npos) << config;

    // The BIOS half is what it always was.
    std::vector<std::string> bios_side;
    for (const std::string& file : FilesUnder(drive_)) {
        if (!file.starts_with("EFI/")) bios_side.push_back(file);
    }
    EXPECT_EQ(bios_side, PreparedDriveFiles());

    // For the boot test: the drive's contents, to go into a FAT image.
    if (const auto out = EnvValue("BRINLO_EFI_DRIVE_OUT")) {
        fs::copy(drive_, fs::path(*out), fs::copy_options::recursive);
    }
}

// A file where \EFI must be a folder is refused before anything is written.
TEST_F(EfiLoaderTest, RefusesAFileWhereTheUefiFolderGoes) {
    WriteAll(drive_ / "EFI", "not a folder");
    ASSERT_EQ(Run(), Outcome::kRefused);
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_NE(prompter_.shown.front().find("R:\\EFI"), std::string::npos)
        << prompter_.shown.front();
    EXPECT_EQ(FilesUnder(drive_), std::vector<std::string>{"EFI"});
}

// A loader file another program holds open: the BIOS half is done, and the
// message says the UEFI half failed, on which file and the system's reason.
TEST_F(EfiLoaderTest, NamesTheFileAndTheReasonWhenTheUefiHalfCannotBeWritten) {
    fs::create_directories(efi_boot_);
    WriteAll(efi_boot_ / "BOOTX64.EFI", "held");
    const UniqueHandle held{::CreateFileW((efi_boot_ / "BOOTX64.EFI").c_str(), GENERIC_READ, 0,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    ASSERT_TRUE(held.valid());
    ASSERT_EQ(Run(), Outcome::kFailed);
    ASSERT_FALSE(prompter_.shown.empty());
    const std::string& shown = prompter_.shown.back();
    EXPECT_TRUE(shown.starts_with("error ")) << shown;
    EXPECT_NE(shown.find(texts::kEfiFailed), std::string::npos) << shown;
    const std::string named = "无法写入文件 R:\\EFI\\BOOT\\BOOTX64.EFI。\n";
    const std::size_t at = shown.find(named);
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_NE(shown.find(SystemReasonLine(ERROR_SHARING_VIOLATION)), std::string::npos) << shown;
    EXPECT_EQ(std::find(prompter_.shown.begin(), prompter_.shown.end(), DoneWithUefi()),
              prompter_.shown.end());
    EXPECT_TRUE(fs::exists(drive_ / "ldlinux.sys"));
}

}  // namespace
}  // namespace brinlo::win32
