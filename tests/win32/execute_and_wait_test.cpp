// The command runner against real child processes under Wine.
#include "win32/execute_and_wait.h"

#include <gtest/gtest.h>

#include "tests/win32/test_support.h"
#include "win32/extract_resource_file.h"

namespace brinlo::win32 {
namespace {
namespace fs = std::filesystem;
using namespace brinlo::test;

// The fixture extracts the program resource into a temporary folder as child.exe. The child writes
// a record of how it was started to the file named by BRINLO_STANDIN_LOG, which the tests read
// back with ReadRecord.
class ExecuteAndWaitTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ExtractResourceFile("exefile", "syslinux", child_.string()));
    }
    // The full path of the child, followed by a space and the arguments when any are given.
    std::string ChildLine(const std::string& arguments = "") const {
        return child_.string() + (arguments.empty() ? "" : " " + arguments);
    }
    // The program path is passed apart from the command line, so the line's first word need not
    // name the program that starts.
    int Run(const std::string& line, bool visible = true) const {
        return ExecuteAndWait(child_.wstring(), line, visible);
    }

    // Declaration order is initialisation order. dir_ must come first because child_, log_ and
    // log_env_ are built from its path.
    TempDir dir_;
    fs::path child_ = dir_.path() / "child.exe";
    fs::path log_ = dir_.path() / "child.log";
    ScopedEnv log_env_{"BRINLO_STANDIN_LOG", log_.string()};
};

TEST_F(ExecuteAndWaitTest, HandsOnTheExitCodeBitForBit) {
    // BRINLO_STANDIN_EXIT sets the child's exit code. The negative value shows a full 32-bit code
    // reaching the int result unchanged.
    for (const char* code : {"0", "1", "255", "-1073741819"}) {
        ScopedEnv exit_env{"BRINLO_STANDIN_EXIT", code};
        EXPECT_EQ(Run(ChildLine()), std::stoi(code)) << code;
    }
}

TEST_F(ExecuteAndWaitTest, MissingOrRelativeProgramGivesMinusOneAndStartsNothing) {
    struct Case {
        std::wstring application;
        DWORD error;
    };
    ScopedCurrentDir in_dir{dir_.path()};
    // The relative forms, including the drive-relative "C:child.exe" and the empty name, are
    // refused with ERROR_BAD_PATHNAME, though child.exe exists in the current folder.
    const std::vector<Case> cases{
        {(dir_.path() / "no-such-program.exe").wstring(), ERROR_FILE_NOT_FOUND},
        // There is a child.exe in the current folder, and it is not taken.
        {L"child.exe", ERROR_BAD_PATHNAME},
        {L".\\child.exe", ERROR_BAD_PATHNAME},
        {L"C:child.exe", ERROR_BAD_PATHNAME},
        {L"", ERROR_BAD_PATHNAME},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExecuteAndWait(c.application, "child.exe", true), -1);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // No case started a child, so no record was written.
    EXPECT_FALSE(fs::exists(log_));
}

// The assertion that the padded line is 512 long pins kMaxCommandLine at 512. A line of exactly
// that length must run and arrive intact, and one more byte must give -1 before any child starts.
TEST_F(ExecuteAndWaitTest, TakesExactly512BytesAndRefuses513) {
    std::string line = ChildLine("x");
    ASSERT_LT(line.size(), kMaxCommandLine);
    line.append(kMaxCommandLine - line.size(), 'y');
    ASSERT_EQ(line.size(), 512u);
    EXPECT_EQ(Run(line), 0);
    EXPECT_EQ(ReadRecord(log_)["cmdline"], line);

    fs::remove(log_);
    EXPECT_EQ(Run(line + "y"), -1);
    EXPECT_FALSE(fs::exists(log_)) << "a refused line must not start anything";
}

TEST_F(ExecuteAndWaitTest, AsksForAWindowShownWithoutTheKeyboardOrHidden) {
    struct Case {
        bool visible;
        const char* show;
    };
    for (const Case c : {Case{true, "4"}, Case{false, "0"}}) {  // SW_SHOWNOACTIVATE, SW_HIDE
        ASSERT_EQ(Run(ChildLine(), c.visible), 0);
        const auto record = ReadRecord(log_);
        EXPECT_EQ(record.at("show"), c.show);
        // STARTF_USESHOWWINDOW is 1 and must be set, or the show value recorded above would not be
        // applied.
        EXPECT_EQ(std::stoul(record.at("flags")) & STARTF_USESHOWWINDOW, 1u);
    }
}

TEST_F(ExecuteAndWaitTest, ChildInheritsTheCurrentDirectory) {
    TempDir work;
    ScopedCurrentDir in_work{work.path()};
    ASSERT_EQ(Run(ChildLine()), 0);
    // No working folder is passed, so the child starts in the caller's current directory.
    EXPECT_EQ(fs::path(ReadRecord(log_).at("cwd")), work.path());
}

TEST_F(ExecuteAndWaitTest, StartsTheNamedProgramWhateverTheLineBeginsWith) {
    // A program named like the line's first word waits in the current
    // folder; a search would find it, the runner does not search.
    TempDir work;
    ScopedCurrentDir in_work{work.path()};
    fs::copy_file(child_, work.path() / "here.exe");
    ASSERT_EQ(Run("here.exe /a /b"), 0);
    const auto record = ReadRecord(log_);
    // The recorded module is the extracted child, not the here.exe copy in the current folder, and
    // the line arrives verbatim.
    EXPECT_EQ(fs::path(record.at("module")), child_);
    EXPECT_EQ(record.at("cmdline"), "here.exe /a /b");
}

TEST_F(ExecuteAndWaitTest, ChildIsToldNotToSearchTheCurrentFolderAndKeepsTheRest) {
    // The variable is set to 0 here, so a child that sees 1 proves the runner overrides it.
    ScopedEnv asked_otherwise{"NoDefaultCurrentDirectoryInExePath", "0"};
    ASSERT_EQ(Run(ChildLine()), 0);
    // The log itself shows the rest of the environment came through.
    EXPECT_EQ(ReadRecord(log_).at("nodefault"), "1");
}

// A window of this thread that counts the messages it was sent.
class CountingWindow {
public:
    CountingWindow() {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = Procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"BrinloCountingWindow";
        RegisterClassW(&window_class);
        // Message-only: it needs no display, yet takes messages sent to it.
        handle_ = CreateWindowW(L"BrinloCountingWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    }
    ~CountingWindow() { DestroyWindow(handle_); }
    CountingWindow(const CountingWindow&) = delete;
    CountingWindow& operator=(const CountingWindow&) = delete;

    HWND handle() const { return handle_; }
    // Static because the static window procedure has no pointer to the object.
    static int count;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // Only WM_NULL is counted; every message still goes on to DefWindowProcW.
        if (message == WM_NULL) ++count;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    HWND handle_ = nullptr;
};
int CountingWindow::count = 0;

// The child is given this window's handle through BRINLO_STANDIN_PING and sends it a message.
// While waiting, the runner must keep answering messages for this thread's windows, or the child
// would block. The count of exactly 1 shows the message was handled once.
TEST_F(ExecuteAndWaitTest, WindowsOfTheWaitingThreadAnswerTheChild) {
    const CountingWindow window;
    ASSERT_NE(window.handle(), nullptr);
    CountingWindow::count = 0;
    ScopedEnv ping{"BRINLO_STANDIN_PING",
                   std::to_string(reinterpret_cast<UINT_PTR>(window.handle()))};
    ASSERT_EQ(Run(ChildLine()), 0);
    EXPECT_EQ(ReadRecord(log_).at("ping"), "1") << "the child's message waited in vain";
    EXPECT_EQ(CountingWindow::count, 1);
}

// A quit posted before the run must not end the wait early. The runner returns the child's code 3,
// and afterwards WM_QUIT is in the queue again with its code 7.
TEST_F(ExecuteAndWaitTest, HoldsAQuitBackUntilTheChildHasEndedAndPostsItAgain) {
    PostQuitMessage(7);
    ScopedEnv exit_env{"BRINLO_STANDIN_EXIT", "3"};
    EXPECT_EQ(Run(ChildLine()), 3);
    EXPECT_TRUE(fs::exists(log_));
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 7u);
}

}  // namespace
}  // namespace brinlo::win32
