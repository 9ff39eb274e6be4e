// The whole drive preparation under Wine: real cmd, copy and xcopy, the
// stand-in installer, and drive R: mapped to a scratch folder.
#include "win32/windows_executor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "core/text_format.h"
#include "core/texts.h"
#include "tests/support/elf_image.h"
#include "tests/support/kernel_image.h"
#include "tests/support/recording_prompter.h"
#include "tests/win32/test_support.h"
#include "win32/drive_lock.h"
#include "win32/extract_resource_file.h"
#include "win32/leftover_installer.h"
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

    // Another thread stands in for a first run that holds `letter`'s drive
    // while R: is asked for (the lock is per holder): refused, nothing
    // written, and the drive free again once the holder lets go.
    void ExpectRefusedWhileHeld(const char* letter) {
        std::promise<bool> held;
        std::promise<void> release;
        std::thread first([&] {
            const auto lock = DriveLock::Acquire(*DriveDesignation::Parse(letter));
            held.set_value(lock.has_value());
            release.get_future().wait();
        });
        ASSERT_TRUE(held.get_future().get());
        EXPECT_EQ(Run("R:", true), Outcome::kRefused);
        EXPECT_EQ(prompter_.shown,
                  (std::vector<std::string>{Shown(
                      "error", kErrorCaption, FormatText(texts::kDriveBusy, {{"drive", "R:"}}))}));
        EXPECT_TRUE(DriveContents().empty());
        release.set_value();
        first.join();
    }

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

// Trees and drives that cannot work are refused before anything is
// written, and the refusal says why in the user's terms.
TEST_F(WindowsExecutorTest, RefusesTreesAndDrivesThatCannotWorkBeforeWriting) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& source, const fs::path& drive)> spoil;
        std::vector<std::string> fragments;
    };
    const Case cases[] = {
        {"linux folder missing",
         [](const fs::path& source, const fs::path&) { fs::remove_all(source / "linux"); },
         {"缺少文件夹或文件：“linux”", "请把本程序放在 isolinux、server、linux"}},
        {"menu of the current ELF generation",
         [](const fs::path& source, const fs::path&) {
             WriteAll(source / "isolinux" / "isolinux.cfg", "UI menu.c32\nMENU TITLE Brinlo\n");
             WriteAll(source / "isolinux" / "menu.c32", MakeElfModule({"libutil.c32"}).bytes);
         },
         {"/menu.c32 是新版 SYSLINUX（5.x/6.x）的 ELF 模块", "SYSLINUX 3.82 无法运行它"}},
        {"a folder where a file goes",
         [](const fs::path&, const fs::path& drive) {
             fs::create_directories(drive / "syslinux.cfg");
         },
         {"“R:\\syslinux.cfg”（U盘上已有同名的文件或文件夹）"}},
        {"a path too long for the copy commands",
         [](const fs::path& source, const fs::path&) {
             WriteAll(source / "server" / std::string(120, 'a') / std::string(120, 'b') / "x.txt",
                      "deep");
         },
         {"路径太长"}},
    };
    for (const Case& c : cases) {
        ClearScratchDrive();
        ClearFolder(source_.path());  // the current folder itself cannot go
        MakeSourceTree(source_.path());
        c.spoil(source_.path(), drive_);
        const std::vector<std::string> before = DriveContents();
        EXPECT_EQ(Run("R:", true), Outcome::kRefused) << c.name;
        ASSERT_EQ(prompter_.shown.size(), 1u) << c.name;
        for (const std::string& fragment : c.fragments) {
            EXPECT_NE(prompter_.shown[0].find(fragment), std::string::npos)
                << c.name << ": " << prompter_.shown[0];
        }
        EXPECT_EQ(DriveContents(), before) << c.name;
        EXPECT_FALSE(fs::exists(log_)) << c.name;
    }
}

// The entry the loader starts by itself decides, by the shared rules, as
// the Linux tool decides on the same tree: a relative kernel the loader
// looks for in the root is refused before anything is written; named from
// the root it is the drive's, and the run goes ahead.
TEST_F(WindowsExecutorTest, TheDefaultEntryMustStartAKernelAsOnLinux) {
    const fs::path config = source_.path() / "isolinux" / "isolinux.cfg";
    WriteAll(config, "DEFAULT a\nLABEL a\n  KERNEL images/vmlinuz\n");
    EXPECT_EQ(Run("R:", true), Outcome::kRefused);
    ASSERT_EQ(prompter_.shown.size(), 1u);
    for (const char* fragment : {"默认菜单项 a 启动不了内核", "images/vmlinuz 不会出现在U盘上",
                                 "SYSLINUX 在 /images/vmlinuz 找它", "U盘没有改动"}) {
        EXPECT_NE(prompter_.shown[0].find(fragment), std::string::npos) << prompter_.shown[0];
    }
    EXPECT_TRUE(DriveContents().empty());
    EXPECT_FALSE(fs::exists(log_));

    WriteAll(config, "DEFAULT a\nLABEL a\n  KERNEL /els/linux/images/vmlinuz\n");
    EXPECT_EQ(Run("R:", true), Outcome::kSucceeded);
    EXPECT_EQ(prompter_.shown, (std::vector<std::string>{kConfirm, kDone}));
}

// Windows itself keeps no two names in a folder that differ only in case,
// but a case-sensitive folder (a network share, a folder with case
// sensitivity turned on; here the host's, through Wine's Z:) can hold them.
TEST_F(WindowsExecutorTest, RefusesNamesFatWouldMerge) {
    const char* clash = std::getenv("BRINLO_CASE_CLASH_DIR");
    if (clash == nullptr) GTEST_SKIP() << "wine-run.sh makes the case-sensitive folder";
    const fs::path source = clash;
    MakeSourceTree(source);
    const ScopedCurrentDir in_clash{source};
    EXPECT_EQ(Run("R:", true), Outcome::kRefused);
    ASSERT_EQ(prompter_.shown.size(), 1u);
    EXPECT_NE(prompter_.shown[0].find("在 FAT 上会重名"), std::string::npos) << prompter_.shown[0];
    EXPECT_NE(prompter_.shown[0].find("server\\README.TXT"), std::string::npos)
        << prompter_.shown[0];
    EXPECT_TRUE(DriveContents().empty());
}

// Each name FAT cannot hold is refused for its name, though Windows cannot
// open it either (Wine, like Windows, takes "CON" for the device and drops
// a trailing dot), and paths are shown with Windows's separator.
TEST_F(WindowsExecutorTest, RefusesNamesFatCannotHoldForTheirNames) {
    const char* odd = std::getenv("BRINLO_ODD_NAMES_DIR");
    if (odd == nullptr) GTEST_SKIP() << "wine-run.sh makes the folder of odd names";
    const fs::path source = odd;
    MakeSourceTree(source);
    const ScopedCurrentDir in_odd{source};
    EXPECT_EQ(Run("R:", true), Outcome::kRefused);
    ASSERT_EQ(prompter_.shown.size(), 1u);
    const std::string& text = prompter_.shown[0];
    for (const char* part : {"“server\\bad?name”（含有", "“server\\trailing.”（以点或空格结尾",
                             "“server\\CON”（是 Windows 保留的设备名"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part << " in: " << text;
    }
    EXPECT_EQ(text.find("不是普通文件或文件夹"), std::string::npos) << text;
    EXPECT_TRUE(DriveContents().empty());
}

// Drive S: is a 1 MiB tmpfs (see wine-run.sh). While the question is open
// another program fills it, so the copies run out of room: Wine's xcopy may
// still end with 0, and the run must fail all the same.
TEST_F(WindowsExecutorTest, ADriveThatFillsUpMidCopyFailsNamesTheFileAndLeavesNoInstaller) {
    const fs::path small = "S:\\";
    if (GetDriveTypeA("S:\\") == DRIVE_NO_ROOT_DIR) {
        GTEST_SKIP() << "drive S: is a small tmpfs only when the tests run as root";
    }
    ClearFolder(small);
    WriteAll(source_.path() / "linux" / "images" / "big.img", std::string(300 * 1024, 'L'));
    WriteAll(source_.path() / "server" / "pool" / "b.rpm", std::string(100 * 1024, 'S'));
    prompter_ = RecordingPrompter{true};
    prompter_.while_asked = [&] {
        ULARGE_INTEGER free{};
        ASSERT_TRUE(GetDiskFreeSpaceExA("S:\\", &free, nullptr, nullptr));
        // Room for the installer and the first folders, not for linux\.
        const std::size_t keep = CarriedInstaller().size() + 180 * 1024;
        WriteAll(small / "filler.bin",
                 std::string(static_cast<std::size_t>(free.QuadPart) - keep, 'F'));
    };
    EXPECT_EQ(PrepareDrive("S:", prompter_), Outcome::kFailed);
    ASSERT_EQ(prompter_.shown.size(), 2u);
    const std::string& error = prompter_.shown[1];
    EXPECT_NE(error.find("第 8 步（复制文件夹 linux 到 S:\\els\\linux\\）"), std::string::npos)
        << error;
    EXPECT_NE(error.find("“S:\\els\\linux\\images\\big.img”"), std::string::npos) << error;
    EXPECT_NE(error.find(FormatText(texts::kDriveFull, {{"drive", "S:"}})), std::string::npos)
        << error;
    EXPECT_FALSE(fs::exists(small / "syslinux.exe"));
    EXPECT_FALSE(fs::exists(log_)) << "the installer ran";
    ClearFolder(small);
}

// Wine's copy and xcopy give 1 and 4 here; Wine's xcopy ends with 0 even
// when a file cannot be written, so 5 is left to the composition tests.
// The part goes while the question is open, after the checks passed, as
// another program might take it away.
TEST_F(WindowsExecutorTest, AFailedCopyStepSaysWhatItsExitCodeMeans) {
    struct Case {
        fs::path removed;
        std::string message;
    };
    const std::vector<Case> cases{
        {"isolinux/isolinux.cfg",
         "第 3 步（复制 isolinux\\isolinux.cfg 到 R:\\syslinux.cfg）失败，退出码 "
         "1，制作已停止。\n"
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
        RecordingPrompter prompter{true};
        prompter.while_asked = [&] { fs::remove_all(source_.path() / c.removed); };
        EXPECT_EQ(PrepareDrive("R:", prompter), Outcome::kFailed);
        ASSERT_EQ(prompter.shown.size(), 2u);
        EXPECT_EQ(prompter.shown[0], kConfirm);
        EXPECT_TRUE(prompter.shown[1].starts_with(Shown("error", kErrorCaption, c.message)))
            << prompter.shown[1];
        EXPECT_FALSE(fs::exists(drive_ / "syslinux.exe")) << "the installer must be removed again";
        EXPECT_FALSE(fs::exists(log_));
    }
}

// xcopy /s makes no folder that has no file below it, so the drive is not
// expected to hold one; the warning before the question names them.
TEST_F(WindowsExecutorTest, EmptyFoldersAreNamedBeforeTheQuestionAndTheRunSucceeds) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& source)> empty;
        std::string named;
    };
    const Case cases[] = {
        {"an empty leaf",
         [](const fs::path& source) { fs::create_directories(source / "linux" / "empty"); },
         "“R:\\els\\linux\\empty”（共 1 个）"},
        {"a nest of empty folders",
         [](const fs::path& source) {
             fs::create_directories(source / "server" / "pool" / "b" / "c");
         },
         "“R:\\els\\server\\pool”（共 1 个）"},
        {"a whole copied folder",
         [](const fs::path& source) {
             fs::remove_all(source / "linux");
             fs::create_directories(source / "linux");
             // The default entry's kernel went with the folder: it starts
             // one that stays.
             WriteAll(source / "server" / "vmlinuz", MakeKernelHeader(true));
             WriteAll(source / "isolinux" / "isolinux.cfg",
                      "DEFAULT brinlo\nLABEL brinlo\n  KERNEL /els/server/vmlinuz\n");
         },
         "“R:\\els\\linux”（共 1 个）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScratchDrive();
        ClearFolder(source_.path());
        MakeSourceTree(source_.path());
        c.empty(source_.path());
        ASSERT_EQ(Run("R:", true), Outcome::kSucceeded);
        ASSERT_EQ(prompter_.shown.size(), 3u);
        EXPECT_TRUE(prompter_.shown[0].starts_with("warn ")) << prompter_.shown[0];
        EXPECT_NE(prompter_.shown[0].find(c.named), std::string::npos) << prompter_.shown[0];
        EXPECT_EQ(prompter_.shown[1], kConfirm);
        EXPECT_EQ(prompter_.shown[2], kDone);
        EXPECT_TRUE(fs::exists(drive_ / "ldlinux.sys"));
    }
}

// Drive S: is a 1 MiB tmpfs (see wine-run.sh). The previous copy is on it
// and the rest is nearly full: what the run overwrites is room it has.
TEST_F(WindowsExecutorTest, RunningAgainOntoANearlyFullDriveThatHoldsThePreviousCopySucceeds) {
    const fs::path small = "S:\\";
    if (GetDriveTypeA("S:\\") == DRIVE_NO_ROOT_DIR) {
        GTEST_SKIP() << "drive S: is a small tmpfs only when the tests run as root";
    }
    ClearFolder(small);
    WriteAll(source_.path() / "linux" / "images" / "big.img", std::string(100 * 1024, 'L'));
    ASSERT_EQ(PrepareDrive("S:", prompter_ = RecordingPrompter{true}), Outcome::kSucceeded);
    ULARGE_INTEGER free{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("S:\\", &free, nullptr, nullptr));
    // Room for the installer, which is written anew, and a little more: far
    // less than the whole tree needs.
    const std::size_t keep = CarriedInstaller().size() + 64 * 1024;
    ASSERT_GT(free.QuadPart, keep);
    WriteAll(small / "filler.bin",
             std::string(static_cast<std::size_t>(free.QuadPart) - keep, 'F'));
    EXPECT_EQ(PrepareDrive("S:", prompter_ = RecordingPrompter{true}), Outcome::kSucceeded);
    EXPECT_EQ(prompter_.shown, (std::vector<std::string>{kConfirm, kDone}));
    EXPECT_EQ(ReadAll(small / "els" / "linux" / "images" / "big.img").size(), 100u * 1024);
    ClearFolder(small);
}

// A file of an earlier run, at the size of the new one, that the step could
// not replace: another program holds it open while the steps run. Wine's
// xcopy may still end with 0; its time gives it away.
TEST_F(WindowsExecutorTest, AStaleFileOfTheSameSizeThatTheStepDidNotReplaceFailsTheStepAndIsNamed) {
    const fs::path stale = drive_ / "els" / "server" / "repo" / "pool" / "a.rpm";
    WriteAll(stale, "package z");  // the size of "package a"
    {
        HANDLE file = CreateFileW(stale.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const FILETIME long_ago{0x256D4000, 0x01BF53EB};  // 1 January 2000
        ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &long_ago));
        CloseHandle(file);
    }
    HANDLE held = INVALID_HANDLE_VALUE;
    prompter_ = RecordingPrompter{true};
    prompter_.while_asked = [&] {
        held = CreateFileW(stale.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    };
    EXPECT_EQ(PrepareDrive("R:", prompter_), Outcome::kFailed);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CloseHandle(held);
    ASSERT_EQ(prompter_.shown.size(), 2u);
    const std::string& error = prompter_.shown[1];
    EXPECT_NE(error.find("第 7 步（复制文件夹 server 到 R:\\els\\server\\）"), std::string::npos)
        << error;
    EXPECT_NE(error.find("旧文件"), std::string::npos) << error;
    EXPECT_NE(error.find("“R:\\els\\server\\repo\\pool\\a.rpm”"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(drive_ / "syslinux.exe"));
    EXPECT_FALSE(fs::exists(log_)) << "the installer ran";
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

// A step that writes nothing to the drive for the stall time is put to the
// user once: yes stops the run and ends the step's processes, no waits on.
// The stand-in installer holds four seconds; the stall time here is one.
// Progress is the drive's free space, so the drive is S:, a tmpfs nothing
// else writes to, unlike R:, a folder of the host's busy disk.
TEST_F(WindowsExecutorTest, AStepThatWritesNothingIsPutToTheUserOnce) {
    const fs::path small = "S:\\";
    if (GetDriveTypeA("S:\\") == DRIVE_NO_ROOT_DIR) {
        GTEST_SKIP() << "drive S: is a small tmpfs only when the tests run as root";
    }
    const ScopedEnv hold{"BRINLO_STANDIN_HOLD_MS", "4000"};
    struct Case {
        bool stop;
        Outcome outcome;
        bool loader_written;
    };
    for (const Case& c :
         {Case{true, Outcome::kFailed, false}, Case{false, Outcome::kSucceeded, true}}) {
        SCOPED_TRACE(c.stop ? "stopped" : "waited on");
        ClearFolder(small);
        fs::remove(log_);
        const StopSignal stop;
        std::vector<int> asked;
        RunControls controls;
        controls.stop = &stop;
        controls.stall_after = std::chrono::seconds(1);
        controls.on_stall = [&](int step) {
            asked.push_back(step);
            return c.stop;
        };
        EXPECT_EQ(PrepareDrive("S:", prompter_ = RecordingPrompter{true}, {}, controls), c.outcome);
        EXPECT_EQ(asked, std::vector<int>{9});
        EXPECT_EQ(fs::exists(small / "ldlinux.sys"), c.loader_written);
        EXPECT_FALSE(fs::exists(small / "syslinux.exe"));
        if (c.stop) {
            ASSERT_EQ(prompter_.shown.size(), 2u);
            EXPECT_NE(prompter_.shown[1].find("已按要求在第 9 步"), std::string::npos)
                << prompter_.shown[1];
        }
    }
    ClearFolder(small);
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
    ExpectRefusedWhileHeld("r:");
    EXPECT_EQ(Run("R:", true), Outcome::kSucceeded);
}

// T: is R:'s folder under another letter (see wine-run.sh): one drive,
// one run, whichever letter each instance was given.
TEST_F(WindowsExecutorTest, ASecondRunThroughAnotherLetterOfTheSameDriveIsRefused) {
    ExpectRefusedWhileHeld("T:");
}

// A tree and a drive that overlap are refused before anything is written:
// the tree on the drive, through its own letter or another, and a letter
// that points into the tree (V: is the nested tree's server folder, see
// wine-run.sh).
TEST_F(WindowsExecutorTest, RefusesADriveAndATreeThatOverlap) {
    const char* nested = std::getenv("BRINLO_NESTED_TREE_DIR");
    if (nested == nullptr) GTEST_SKIP() << "wine-run.sh makes the nested tree";
    struct Case {
        const char* name;
        fs::path tree;
        std::string typed;
        std::string message;
    };
    const Case cases[] = {
        {"the tree on the drive", "R:\\tree",
         "R:", FormatText(texts::kSourceOnDrive, {{"drive", "R:"}, {"folder", "R:\\tree"}})},
        {"the tree on the drive through another letter", "T:\\tree",
         "R:", FormatText(texts::kSourceOnDrive, {{"drive", "R:"}, {"folder", "T:\\tree"}})},
        {"the drive inside the tree", nested, "V:",
         FormatText(texts::kDriveInSource,
                    {{"drive", "V:"}, {"folder", (fs::path(nested) / "server").string()}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearScratchDrive();
        MakeSourceTree(c.tree);
        const std::vector<std::string> before = FilesUnder(c.tree);
        {
            const ScopedCurrentDir in_tree{c.tree};
            EXPECT_EQ(Run(c.typed, true), Outcome::kRefused);
        }
        EXPECT_EQ(prompter_.shown,
                  (std::vector<std::string>{Shown("error", kErrorCaption, c.message)}));
        EXPECT_EQ(FilesUnder(c.tree), before);
        EXPECT_FALSE(fs::exists(log_));
    }
    ClearFolder(nested);
}

// At start-up the program deletes the installers earlier runs left, and
// nothing that only looks like one.
TEST_F(WindowsExecutorTest, LeftoverInstallersThatAreTheCarriedOneAreRemovedAndNothingElse) {
    const std::string carried = CarriedInstaller();
    std::string changed = carried;
    changed[changed.size() / 2] ^= 0x55;
    struct Case {
        const char* name;
        std::string content;
        bool removed;
    };
    const Case cases[] = {
        {"the carried installer", carried, true},
        {"the same size, other bytes", changed, false},
        {"another program", "MZ another program", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(drive_ / "syslinux.exe", c.content);
        const auto removed = RemoveLeftoverInstallers(carried);
        EXPECT_EQ(removed, c.removed ? std::vector<std::string>{"R:\\syslinux.exe"}
                                     : std::vector<std::string>{});
        EXPECT_EQ(fs::exists(drive_ / "syslinux.exe"), !c.removed);
    }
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

// Put there after the checks passed, while the question is open: found
// again right before the first step, and nothing runs.
TEST_F(PlantedBesideTheTreeTest, AnXcopyPlantedWhileTheQuestionIsOpenNeverRuns) {
    prompter_ = RecordingPrompter{true};
    prompter_.while_asked = [&] { Plant("xcopy.exe"); };
    EXPECT_EQ(PrepareDrive("R:", prompter_), Outcome::kFailed);
    ASSERT_EQ(prompter_.shown.size(), 2u);
    EXPECT_EQ(
        prompter_.shown[1],
        Shown("error", kErrorCaption,
              "第 3 步（复制 isolinux\\isolinux.cfg 到 R:\\syslinux.cfg）无法启动，制作已停止。\n" +
                  FormatText(texts::kStandInCommandAppeared, {{"folder", source_.path().string()},
                                                              {"file", "xcopy.exe"},
                                                              {"command", "xcopy"}})));
    EXPECT_FALSE(fs::exists(drive_ / "syslinux.exe"));
    EXPECT_FALSE(fs::exists(drive_ / "syslinux.cfg"));
    EXPECT_FALSE(fs::exists(log_));
    EXPECT_FALSE(fs::exists(planted_log_));
}

// Another program tries, before every step, to put its own program where
// the installer waits on the drive, in each way it could. The seal holds:
// the stand-in runs once and the recorder never.
TEST_F(PlantedBesideTheTreeTest, AnInstallerSwappedOnTheDriveDuringTheRunNeverRuns) {
    const std::string installer = std::string(kScratchDrive) + "\\syslinux.exe";
    const std::string swap = (records_.path() / "swap.exe").string();
    ASSERT_TRUE(ExtractResourceFile("exefile", "recorder", swap));
    struct Attempt {
        const char* name;
        std::function<bool()> swap;
    };
    const Attempt attempts[] = {
        {"written over", [&] { return ExtractResourceFile("exefile", "recorder", installer); }},
        {"deleted and written anew",
         [&] {
             return DeleteFileA(installer.c_str()) &&
                    ExtractResourceFile("exefile", "recorder", installer);
         }},
        {"moved over",
         [&] {
             return MoveFileExA(swap.c_str(), installer.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
         }},
        {"moved away",
         [&] {
             return MoveFileA(installer.c_str(), (records_.path() / "old.exe").string().c_str()) &&
                    ExtractResourceFile("exefile", "recorder", installer);
         }},
    };
    std::vector<std::string> swapped;
    const auto try_all = [&](int step) {
        if (step < 3) return;  // the installer is written at step 2
        for (const Attempt& attempt : attempts) {
            if (attempt.swap())
                swapped.push_back(attempt.name + (" before step " + std::to_string(step)));
        }
    };
    EXPECT_EQ(PrepareDrive("R:", prompter_ = RecordingPrompter{true}, try_all),
              Outcome::kSucceeded);
    EXPECT_EQ(swapped, std::vector<std::string>{});
    EXPECT_EQ(prompter_.shown, (std::vector<std::string>{kConfirm, kDone}));
    EXPECT_FALSE(fs::exists(planted_log_));
    EXPECT_EQ(ReadRecord(log_).count("cmdline"), 1u);
    EXPECT_FALSE(fs::exists(drive_ / "syslinux.exe"));
}

// A folder first in PATH, as an installer of other tools may leave it: the
// children look only in the system's folders. Wine's cmd honours PATH.
TEST_F(PlantedBesideTheTreeTest, AnXcopyInAFolderFirstInPathNeverRuns) {
    TempDir hostile;
    ASSERT_TRUE(
        ExtractResourceFile("exefile", "recorder", (hostile.path() / "xcopy.exe").string()));
    const ScopedEnv path{"PATH", hostile.path().string() + ";" + EnvValue("PATH").value_or("")};
    ASSERT_EQ(Run("R:", true), Outcome::kSucceeded);
    EXPECT_EQ(DriveContents(), PreparedDriveFiles());
    EXPECT_FALSE(fs::exists(planted_log_));
}

}  // namespace
}  // namespace brinlo::win32
