// The whole drive preparation under Wine: real cmd, copy and xcopy, the
// stand-in installer, and drive R: mapped to a scratch folder.
#include "win32/windows_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/text_format.h"
#include "core/texts.h"
#include "tests/support/recording_prompter.h"
#include "tests/win32/test_support.h"
#include "win32/extract_resource_file.h"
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

        EXPECT_EQ(DriveContents(), PreparedDriveFiles());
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

// Wine's copy and xcopy give 1 and 4 here; Wine's xcopy ends with 0 even
// when a file cannot be written, so 5 is left to the composition tests.
TEST_F(WindowsExecutorTest, AFailedCopyStepSaysWhatItsExitCodeMeans) {
    struct Case {
        fs::path removed;
        std::string message;
    };
    const std::vector<Case> cases{
        {"isolinux/isolinux.cfg",
         "第 3 步（复制 isolinux\\isolinux.cfg 到 R:\\syslinux.cfg）失败，退出码 1，制作已停止。\n"
         "copy 退出码 1 表示文件没有复制成功：找不到源文件，或者目标无法写入。"},
        {"server",
         "第 7 步（复制文件夹 server 到 R:\\els\\server\\）失败，退出码 4，制作已停止。\n"
         "xcopy 退出码 4 表示初始化出错：内存或磁盘空间不足，或者驱动器、路径无效。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed.string());
        ClearScratchDrive();
        // The tree is the current folder, which stays; its content goes.
        for (const auto& entry : fs::directory_iterator(source_.path())) fs::remove_all(entry);
        MakeSourceTree(source_.path());
        fs::remove_all(source_.path() / c.removed);
        EXPECT_EQ(Run("R:", true), Outcome::kFailed);
        EXPECT_EQ(prompter_.shown,
                  (std::vector<std::string>{kConfirm, Shown("error", kErrorCaption, c.message)}));
        EXPECT_FALSE(fs::exists(drive_ / "syslinux.exe")) << "the installer must be removed again";
        EXPECT_FALSE(fs::exists(log_));
    }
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

TEST_F(WindowsExecutorTest, RefusesABadDesignationBeforeAnythingElse) {
    EXPECT_EQ(Run("R:&del", true), Outcome::kRefused);
    EXPECT_EQ(prompter_.shown,
              (std::vector<std::string>{Shown("error", kErrorCaption, texts::kBadDrive)}));
    EXPECT_TRUE(DriveContents().empty());
}

// Programs planted in the folder the steps run in, as a download folder
// may hold them. The recorder the tests carry stands for them and must
// never run.
class PlantedBesideTheTreeTest : public WindowsExecutorTest {
protected:
    void Plant(const std::string& name) const {
        ASSERT_TRUE(ExtractResourceFile("exefile", "recorder", (source_.path() / name).string()));
    }
    fs::path planted_log_ = records_.path() / "planted.log";
    ScopedEnv planted_env_{"BRINLO_PLANTED_LOG", planted_log_.string()};
};

TEST_F(PlantedBesideTheTreeTest, ACmdIsIgnoredAndTheSystemsPreparesTheDrive) {
    Plant("cmd.exe");
    ASSERT_EQ(Run("R:", true), Outcome::kSucceeded);
    EXPECT_EQ(prompter_.shown, (std::vector<std::string>{kConfirm, kDone}));
    EXPECT_TRUE(fs::exists(drive_ / "els" / "linux" / "images" / "vmlinuz"));
    EXPECT_TRUE(fs::exists(drive_ / "ldlinux.sys"));
    EXPECT_FALSE(fs::exists(planted_log_));
}

TEST_F(PlantedBesideTheTreeTest, AnXcopyIsRefusedBeforeAnythingIsWritten) {
    for (const char* name : {"xcopy.exe", "xcopy.bat"}) {
        SCOPED_TRACE(name);
        Plant(name);
        EXPECT_EQ(Run("R:", true), Outcome::kRefused);
        EXPECT_EQ(prompter_.shown,
                  (std::vector<std::string>{
                      Shown("error", kErrorCaption,
                            FormatText(texts::kStandInCommand, {{"folder", source_.path().string()},
                                                                {"file", name},
                                                                {"command", "xcopy"}}))}));
        fs::remove(source_.path() / name);
    }
    EXPECT_TRUE(DriveContents().empty());
    EXPECT_FALSE(fs::exists(log_));
    EXPECT_FALSE(fs::exists(planted_log_));
}

}  // namespace
}  // namespace brinlo::win32
