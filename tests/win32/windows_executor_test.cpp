// The whole drive preparation under Wine: real cmd, copy and xcopy, the
// stand-in installer, and drive R: mapped to a scratch folder.
#include "win32/windows_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include "core/text_format.h"
#include "core/texts.h"
#include "tests/support/recording_prompter.h"
#include "tests/win32/test_support.h"
#include "win32/drive_lock.h"
#include "win32/prepare_drive.h"
#include "win32/win32_texts.h"

namespace brinlo::win32 {
namespace {
namespace fs = std::filesystem;
using namespace brinlo::test;

using test::RecordingPrompter;

std::string Shown(std::string_view kind, std::string_view caption, std::string_view text) {
    return RecordingPrompter::Entry(kind, caption, text);
}

const std::string kConfirm = Shown("confirm", brinlo::texts::kConfirmCaption, texts::kConfirmText);
const std::string kDone = Shown("inform", brinlo::texts::kDoneCaption, brinlo::texts::kDoneText);
const std::string_view kErrorCaption = brinlo::texts::kErrorCaption;

// A small Brinlo source tree with subfolders and a Chinese file name.
void MakeSourceTree(const fs::path& root) {
    WriteAll(root / "isolinux" / "isolinux.cfg", "DEFAULT brinlo\nMENU TITLE Brinlo\n");
    WriteAll(root / "isolinux" / "initrd.gz", std::string("\x1f\x8b initrd", 9));
    WriteAll(root / "isolinux" / "menu.c32", "menu module");
    WriteAll(root / "isolinux" / "help" / "f1.txt", "help");
    WriteAll(root / "server" / "repo" / "pool" / "a.rpm", "package a");
    WriteAll(root / "server" / L"说明.txt", "chinese name");
    WriteAll(root / "linux" / "images" / "vmlinuz", "kernel");
}

class WindowsExecutorTest : public testing::Test {
protected:
    void SetUp() override {
        ClearScratchDrive();
        MakeSourceTree(source_.path());
    }
    void TearDown() override { ClearScratchDrive(); }

    Outcome Run(const std::string& typed, bool answer) {
        return PrepareDrive(typed, prompter_ = RecordingPrompter{answer});
    }
    std::vector<std::string> DriveContents() const { return FilesUnder(drive_); }

    fs::path drive_ = fs::path(std::string(kScratchDrive) + "\\");
    TempDir source_;
    TempDir records_;
    fs::path log_ = records_.path() / "installer.log";
    ScopedEnv log_env_{"BRINLO_STANDIN_LOG", log_.string()};
    ScopedCurrentDir in_source_{source_.path()};
    RecordingPrompter prompter_{true};
};

TEST_F(WindowsExecutorTest, PreparesTheDriveAndRemovesTheInstaller) {
    for (const char* typed : {"R:", "r:\\"}) {
        ClearScratchDrive();
        fs::remove(log_);
        ASSERT_EQ(Run(typed, true), Outcome::kSucceeded) << typed;
        EXPECT_EQ(prompter_.shown, (std::vector<std::string>{kConfirm, kDone}));

        EXPECT_EQ(
            DriveContents(),
            (std::vector<std::string>{
                "els/linux/images/vmlinuz", "els/server/repo/pool/a.rpm", "els/server/说明.txt",
                "initrd.gz", "isolinux/help/f1.txt", "isolinux/initrd.gz", "isolinux/isolinux.cfg",
                "isolinux/menu.c32", "ldlinux.sys", "menu.c32", "syslinux.cfg"}));
        EXPECT_EQ(ReadAll(drive_ / "syslinux.cfg"),
                  ReadAll(source_.path() / "isolinux" / "isolinux.cfg"));
        EXPECT_EQ(ReadAll(drive_ / "els" / "server" / L"说明.txt"), "chinese name");

        // The installer ran from the drive, with the bare drive as target.
        const auto record = ReadRecord(log_);
        const std::string letter = std::string(1, typed[0]);
        EXPECT_EQ(record.at("cmdline"), letter + ":\\syslinux.exe " + letter + ": -f");
        EXPECT_EQ(fs::path(record.at("module")), fs::path(letter + ":\\syslinux.exe"));
        EXPECT_EQ(fs::path(record.at("cwd")), source_.path());
    }
}

TEST_F(WindowsExecutorTest, DeclineWritesAndStartsNothing) {
    EXPECT_EQ(Run("R:", false), Outcome::kDeclined);
    EXPECT_EQ(prompter_.shown, (std::vector<std::string>{kConfirm}));
    EXPECT_TRUE(DriveContents().empty());
    EXPECT_FALSE(fs::exists(log_));
}

TEST_F(WindowsExecutorTest, MissingConfigStopsWithAnErrorNamingTheStep) {
    fs::remove(source_.path() / "isolinux" / "isolinux.cfg");
    EXPECT_EQ(Run("R:", true), Outcome::kFailed);
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown[0], kConfirm);
    EXPECT_EQ(prompter_.shown[1],
              Shown("error", kErrorCaption,
                    "第 3 步（复制 isolinux\\isolinux.cfg 到 R:\\syslinux.cfg）失败，退出码 1，"
                    "制作已停止。"));
    EXPECT_TRUE(DriveContents().empty()) << "the installer must be removed again";
    EXPECT_FALSE(fs::exists(log_));
}

TEST_F(WindowsExecutorTest, FailingInstallerIsReportedAndRemoved) {
    ScopedEnv exit_env{"BRINLO_STANDIN_EXIT", "5"};
    EXPECT_EQ(Run("R:", true), Outcome::kFailed);
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(prompter_.shown[1],
              Shown("error", kErrorCaption,
                    "第 9 步（在 R: 上安装 SYSLINUX 引导）失败，退出码 5，制作已停止。"));
    EXPECT_FALSE(fs::exists(drive_ / "syslinux.exe"));
    EXPECT_TRUE(fs::exists(log_));
}

TEST_F(WindowsExecutorTest, RefusesUnsafeTargetsBeforeAsking) {
    const std::string unused = UnusedDrive();
    struct Case {
        std::string typed;
        std::string resource_name;
        std::string message;
    };
    const std::vector<Case> cases{
        {unused, "syslinux", FormatText(texts::kDriveMissing, {{"drive", unused}})},
        {"C:", "syslinux", FormatText(texts::kSystemDrive, {{"drive", "C:"}})},
        {"c:", "syslinux", FormatText(texts::kSystemDrive, {{"drive", "c:"}})},
        {"R:", "not-carried", std::string(texts::kNoInstaller)},
    };
    for (const Case& c : cases) {
        WindowsExecutor executor{*DriveDesignation::Parse(c.typed), "exefile", c.resource_name};
        RecordingPrompter prompter{true};
        EXPECT_EQ(RunBuildSequence(executor, prompter, texts::kConfirmText), Outcome::kRefused)
            << c.typed;
        EXPECT_EQ(prompter.shown,
                  (std::vector<std::string>{Shown("error", kErrorCaption, c.message)}));
    }
    EXPECT_TRUE(DriveContents().empty());
    EXPECT_FALSE(fs::exists(log_));
}

TEST_F(WindowsExecutorTest, ASecondRunOnTheSameDriveIsRefusedWhileTheFirstHoldsIt) {
    // Another thread stands in for the first run: the lock is per holder.
    std::promise<bool> held;
    std::promise<void> release;
    std::thread first([&] {
        const auto lock = DriveLock::Acquire(*DriveDesignation::Parse("r:"));
        held.set_value(lock.has_value());
        release.get_future().wait();
    });
    ASSERT_TRUE(held.get_future().get());
    EXPECT_EQ(Run("R:", true), Outcome::kRefused);
    EXPECT_EQ(prompter_.shown,
              (std::vector<std::string>{Shown("error", kErrorCaption,
                                              FormatText(texts::kDriveBusy, {{"drive", "R:"}}))}));
    EXPECT_TRUE(DriveContents().empty());
    release.set_value();
    first.join();
    EXPECT_EQ(Run("R:", true), Outcome::kSucceeded);
}

TEST_F(WindowsExecutorTest, RefusesABadDesignationBeforeAnythingElse) {
    EXPECT_EQ(Run("R:&del", true), Outcome::kRefused);
    EXPECT_EQ(prompter_.shown,
              (std::vector<std::string>{Shown("error", kErrorCaption, texts::kBadDrive)}));
    EXPECT_TRUE(DriveContents().empty());
}

}  // namespace
}  // namespace brinlo::win32
