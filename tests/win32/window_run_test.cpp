// A whole run started from the main window, under Wine with the real cmd,
// copy and xcopy, while a helper thread acts as the user and as other
// programs do: it answers the boxes, and during a copy step it sends the
// window messages, clicks again and asks it to close.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/texts.h"
#include "tests/win32/main_window.h"
#include "tests/win32/test_support.h"
#include "ui/vcl/application.h"
#include "win32/utf8.h"
#include "win32/win32_texts.h"

namespace brinlo {
namespace {
namespace fs = std::filesystem;
using namespace brinlo::test;
using win32::Narrow;
using win32::Widen;

struct BoxSearch {
    HWND owner;
    std::wstring caption;
    HWND found = nullptr;
};

BOOL CALLBACK MatchBox(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<BoxSearch*>(context);
    wchar_t class_name[16] = {};
    GetClassNameW(window, class_name, 16);
    // Unlike GetWindowText, this sends the window nothing, so a window
    // that does not answer cannot hold the search up.
    wchar_t text[64] = {};
    InternalGetWindowText(window, text, 64);
    if (std::wstring(class_name) == L"#32770" && GetWindow(window, GW_OWNER) == search->owner &&
        search->caption == text && IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A message box owned by `owner` with that caption, shown now, or null.
HWND FindBox(HWND owner, std::string_view caption) {
    BoxSearch search{owner, Widen(caption)};
    EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The same, once it is shown; null if none comes within a minute.
HWND WaitForBox(HWND owner, std::string_view caption) {
    for (int i = 0; i < 3000; ++i) {
        if (HWND box = FindBox(owner, caption)) return box;
        Sleep(20);
    }
    return nullptr;
}

// The text a message box shows (its static control, 0xFFFF).
std::string BoxText(HWND box) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    return Narrow(text);
}

bool WaitForFile(const fs::path& file) {
    for (int i = 0; i < 3000; ++i) {
        if (fs::exists(file)) return true;
        Sleep(20);
    }
    return false;
}

// What the helper saw of a box.
struct BoxSeen {
    bool shown = false;
    std::string text;
    bool in_front = false;  // the foreground window, active in its thread
};

BoxSeen Answer(HWND owner, std::string_view caption, WPARAM button, DWORD ui_thread) {
    BoxSeen seen;
    HWND box = WaitForBox(owner, caption);
    if (box == nullptr) return seen;
    seen.shown = true;
    seen.text = BoxText(box);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(ui_thread, &gui);
    seen.in_front = GetForegroundWindow() == box && gui.hwndActive == box;
    PostMessageW(box, WM_COMMAND, button, 0);
    return seen;
}

// Clicks start and serves the window, as its program's message loop would,
// while `act` plays the user and other programs on a helper thread; returns
// once the helper is done and the run has ended.
void ClickWhileActing(TForm1& form, const std::function<void()>& act) {
    std::atomic<bool> done{false};
    std::thread helper([&] {
        act();
        done = true;
    });
    SendMessageW(form.Button1->Handle(), BM_CLICK, 0, 0);
    while (!done) {
        vcl::Application().ProcessMessages();
        Sleep(5);
    }
    helper.join();
    // The button stays enabled during a run (it reads 停止); the field
    // comes back at its end.
    for (int i = 0; i < 2000 && !form.Edit1->Enabled(); ++i) {
        vcl::Application().ProcessMessages();
        Sleep(5);
    }
}

// What the helper saw during the held copy step.
struct DuringCopy {
    bool entered = false;
    bool answered = false;  // WM_NULL within a second
    std::string caption;
    std::string button_text;
    bool button_enabled = false;
    bool field_enabled = true;
    BoxSeen close_question;
    BoxSeen second_confirmation;
    bool window_alive = false;
};

std::string TextOf(HWND window) {
    wchar_t text[128] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 1000,
                        &result);
    return Narrow(text);
}

class WindowRunTest : public testing::Test {
protected:
    void SetUp() override {
        ClearScratchDrive();
        MakeSourceTree(tree_.path());
        form_.Edit1->SetText(kScratchDrive);
    }
    void TearDown() override {
        form_.Edit1->SetText("F:");
        ClearScratchDrive();
    }

    TForm1& form_ = MainWindow();
    TempDir tree_;
    TempDir records_;
    ScopedCurrentDir in_tree_{tree_.path()};
    SystemXcopyGate gate_{records_.path()};
    ScopedEnv log_env_{"BRINLO_STANDIN_LOG", (records_.path() / "installer.log").string()};
};

// While a copy step is held the window answers, shows the step, and its
// 停止 button and a close request ask whether to stop; no goes on.
TEST_F(WindowRunTest, DuringACopyStepTheWindowAnswersAndAsksBeforeStopping) {
    HWND main = form_.Handle();
    HWND button = form_.Button1->Handle();
    const DWORD ui_thread = GetCurrentThreadId();
    const std::string caption = TextOf(main);
    // The installer fails, so the window stays for the checks afterwards.
    ScopedEnv installer_exit{"BRINLO_STANDIN_EXIT", "5"};

    BoxSeen confirmation;
    DuringCopy during;
    BoxSeen button_question;
    BoxSeen failure;
    ClickWhileActing(form_, [&] {
        confirmation = Answer(main, texts::kConfirmCaption, IDYES, ui_thread);
        during.entered = WaitForFile(records_.path() / "entered");
        if (during.entered) {
            DWORD_PTR result = 0;
            during.answered =
                SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
            during.caption = TextOf(main);
            during.button_text = TextOf(button);
            during.button_enabled = IsWindowEnabled(button) != FALSE;
            during.field_enabled = IsWindowEnabled(form_.Edit1->Handle()) != FALSE;
            // A window that does not answer would take the request later,
            // when no one is left to answer its box.
            if (during.answered) {
                PostMessageW(main, WM_CLOSE, 0, 0);
                during.close_question = Answer(main, win32::texts::kBusyCaption, IDNO, ui_thread);
                Sleep(200);
                PostMessageW(button, BM_CLICK, 0, 0);
                button_question = Answer(main, win32::texts::kBusyCaption, IDNO, ui_thread);
                Sleep(200);
                if (HWND second = FindBox(main, texts::kConfirmCaption)) {
                    during.second_confirmation.shown = true;
                    PostMessageW(second, WM_COMMAND, IDNO, 0);
                }
            }
            during.window_alive = IsWindow(main) != FALSE;
        }
        WriteAll(records_.path() / "release", "");
        failure = Answer(main, texts::kErrorCaption, IDOK, ui_thread);
    });

    EXPECT_TRUE(confirmation.shown);
    ASSERT_TRUE(during.entered) << "the copy step never reached xcopy";
    EXPECT_TRUE(during.answered) << "the window did not answer within a second";
    EXPECT_EQ(during.caption, caption + " - 第 6/9 步");
    EXPECT_EQ(during.button_text, "停止");
    EXPECT_TRUE(during.button_enabled);
    EXPECT_FALSE(during.field_enabled);
    EXPECT_TRUE(during.close_question.shown);
    EXPECT_EQ(during.close_question.text, win32::texts::kBusyText);
    EXPECT_TRUE(button_question.shown) << "停止 did not ask";
    EXPECT_EQ(button_question.text, win32::texts::kBusyText);
    EXPECT_FALSE(during.second_confirmation.shown) << "a click during the run started another";
    EXPECT_TRUE(during.window_alive);

    // The run went on to its end after all that.
    EXPECT_TRUE(failure.shown);
    EXPECT_EQ(failure.text, "第 9 步（在 R: 上安装 SYSLINUX 引导）失败，退出码 5，制作已停止。");
    EXPECT_TRUE(failure.in_front) << "the result box must have the keyboard";
    EXPECT_TRUE(fs::exists(fs::path("R:\\els\\linux\\images\\vmlinuz")));
    EXPECT_EQ(ReadRecord(records_.path() / "installer.log").count("cmdline"), 1u);

    // And the window is as it was before the run.
    EXPECT_TRUE(IsWindow(main));
    EXPECT_EQ(TextOf(main), caption);
    EXPECT_TRUE(form_.Button1->Enabled());
    EXPECT_TRUE(form_.Edit1->Enabled());
    EXPECT_EQ(form_.Button1->Text(), "制作");
    EXPECT_TRUE(vcl::Application().ProcessMessages()) << "the program must go on";
}

// A stop question left open does not hold the run: the held step is let
// go while the box is up, and the run reaches its end and reports; the
// late yes then finds nothing to stop.
TEST_F(WindowRunTest, AnOpenStopQuestionDoesNotHoldTheRun) {
    HWND main = form_.Handle();
    const DWORD ui_thread = GetCurrentThreadId();
    ScopedEnv installer_exit{"BRINLO_STANDIN_EXIT", "5"};
    bool held = false;
    HWND question = nullptr;
    BoxSeen failure;
    bool question_open_at_end = false;
    ClickWhileActing(form_, [&] {
        Answer(main, texts::kConfirmCaption, IDYES, ui_thread);
        held = WaitForFile(records_.path() / "entered");
        if (!held) return;
        PostMessageW(form_.Button1->Handle(), BM_CLICK, 0, 0);
        question = WaitForBox(main, win32::texts::kBusyCaption);
        WriteAll(records_.path() / "release", "");
        failure = Answer(main, texts::kErrorCaption, IDOK, ui_thread);
        question_open_at_end = question != nullptr && IsWindowVisible(question);
        if (question != nullptr) PostMessageW(question, WM_COMMAND, IDYES, 0);
    });
    ASSERT_TRUE(held) << "the copy step never reached xcopy";
    EXPECT_NE(question, nullptr) << "停止 did not ask";
    EXPECT_TRUE(question_open_at_end);
    EXPECT_TRUE(failure.shown) << "the run did not go on while the question was open";
    EXPECT_EQ(failure.text, "第 9 步（在 R: 上安装 SYSLINUX 引导）失败，退出码 5，制作已停止。");
    EXPECT_EQ(ReadRecord(records_.path() / "installer.log").count("cmdline"), 1u);
    EXPECT_TRUE(form_.Button1->Enabled());
    EXPECT_EQ(form_.Button1->Text(), "制作");
    EXPECT_TRUE(vcl::Application().ProcessMessages()) << "the program must go on";
}

// Stop, asked for with the 停止 button or by closing the window while a
// copy step is held: the step's whole process tree ends, the installer is
// deleted, and the report names the step, the steps done and what the
// drive holds.
TEST_F(WindowRunTest, StopDuringAHeldStepEndsItsProcessesAndRemovesTheInstaller) {
    HWND main = form_.Handle();
    const DWORD ui_thread = GetCurrentThreadId();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"停止", [&] { PostMessageW(form_.Button1->Handle(), BM_CLICK, 0, 0); }},
        {"close", [&] { PostMessageW(main, WM_CLOSE, 0, 0); }},
    };
    for (const auto& [way, ask] : ways) {
        ClearScratchDrive();
        fs::remove(records_.path() / "entered");
        fs::remove(records_.path() / "release");
        BoxSeen question;
        bool held = false;
        bool child_ended = false;
        BoxSeen report;
        ClickWhileActing(form_, [&] {
            Answer(main, texts::kConfirmCaption, IDYES, ui_thread);
            held = WaitForFile(records_.path() / "entered");
            if (!held) return;
            const std::string id = ReadAll(records_.path() / "entered");
            HANDLE gate = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(id)));
            ask();
            question = Answer(main, win32::texts::kBusyCaption, IDYES, ui_thread);
            report = Answer(main, texts::kErrorCaption, IDOK, ui_thread);
            if (gate != nullptr) {
                child_ended = WaitForSingleObject(gate, 10000) == WAIT_OBJECT_0;
                CloseHandle(gate);
            }
        });
        ASSERT_TRUE(held) << way << ": the copy step never reached xcopy";
        EXPECT_EQ(question.text, win32::texts::kBusyText) << way;
        EXPECT_TRUE(child_ended) << way << ": the held step's process outlived the stop";
        ASSERT_TRUE(report.shown) << way;
        EXPECT_TRUE(report.text.starts_with(
            "已按要求在第 6 步（复制文件夹 isolinux 到 R:\\isolinux\\）停止制作"))
            << way << ": " << report.text;
        EXPECT_NE(report.text.find("前 5 步已完成"), std::string::npos) << report.text;
        EXPECT_NE(report.text.find("“R:\\syslinux.cfg”"), std::string::npos) << report.text;
        EXPECT_FALSE(fs::exists(fs::path("R:\\syslinux.exe"))) << way;
        EXPECT_FALSE(fs::exists(records_.path() / "installer.log")) << way << ": the installer ran";
        EXPECT_FALSE(fs::exists(fs::path("R:\\els"))) << way;
        EXPECT_TRUE(IsWindow(main)) << way;
        EXPECT_TRUE(form_.Button1->Enabled()) << way;
        EXPECT_EQ(form_.Button1->Text(), "制作") << way;
        EXPECT_TRUE(vcl::Application().ProcessMessages()) << way << ": the program must go on";
    }
}

// The checks' warnings come as boxes of their own before the question, so
// the user knows what the drive will lack before saying yes.
TEST(WindowWarningTest, AMenuEntryWhoseKernelIsMissingIsNamedBeforeTheQuestion) {
    ClearScratchDrive();
    TempDir tree;
    TempDir records;
    MakeSourceTree(tree.path());
    WriteAll(tree.path() / "isolinux" / "isolinux.cfg",
             "DEFAULT ok\nLABEL ok\n KERNEL /els/linux/images/vmlinuz\n"
             "LABEL brinlo\n KERNEL /els/linux/images/vmlinuz-gone\n");
    const ScopedCurrentDir in_tree{tree.path()};
    const ScopedEnv log{"BRINLO_STANDIN_LOG", (records.path() / "installer.log").string()};
    // The installer fails, so the window stays for the tests after this one.
    const ScopedEnv installer_exit{"BRINLO_STANDIN_EXIT", "5"};
    TForm1& form = MainWindow();
    form.Edit1->SetText(kScratchDrive);
    HWND main = form.Handle();
    const DWORD ui_thread = GetCurrentThreadId();

    BoxSeen warning;
    bool question_before_warning = false;
    BoxSeen confirmation;
    BoxSeen failure;
    ClickWhileActing(form, [&] {
        HWND box = WaitForBox(main, texts::kWarningCaption);
        question_before_warning = FindBox(main, texts::kConfirmCaption) != nullptr;
        if (box != nullptr) warning = Answer(main, texts::kWarningCaption, IDOK, ui_thread);
        confirmation = Answer(main, texts::kConfirmCaption, IDYES, ui_thread);
        failure = Answer(main, texts::kErrorCaption, IDOK, ui_thread);
    });
    form.Edit1->SetText("F:");

    ASSERT_TRUE(warning.shown) << "no warning box";
    EXPECT_NE(warning.text.find("brinlo"), std::string::npos) << warning.text;
    EXPECT_NE(warning.text.find("/els/linux/images/vmlinuz-gone"), std::string::npos)
        << warning.text;
    EXPECT_TRUE(warning.in_front);
    EXPECT_FALSE(question_before_warning);
    EXPECT_TRUE(confirmation.shown);
    EXPECT_TRUE(failure.shown);
    ClearScratchDrive();
}

// A refusal naming a path too long for the copy commands: the box fits the
// screen, so its start, where the cause is, can be read.
TEST(WindowRefusalTest, ABoxNamingALongPathFitsTheScreen) {
    ClearScratchDrive();
    TempDir tree;
    MakeSourceTree(tree.path());
    WriteAll(tree.path() / "server" / std::string(120, 'a') / std::string(120, 'b') / "x.txt",
             "deep");
    const ScopedCurrentDir in_tree{tree.path()};
    TForm1& form = MainWindow();
    form.Edit1->SetText(kScratchDrive);
    HWND main = form.Handle();
    const DWORD ui_thread = GetCurrentThreadId();
    BoxSeen refusal;
    RECT box_rect{};
    ClickWhileActing(form, [&] {
        if (HWND box = WaitForBox(main, texts::kErrorCaption)) GetWindowRect(box, &box_rect);
        refusal = Answer(main, texts::kErrorCaption, IDOK, ui_thread);
    });
    form.Edit1->SetText("F:");
    ASSERT_TRUE(refusal.shown);
    EXPECT_NE(refusal.text.find("路径太长"), std::string::npos) << refusal.text;
    EXPECT_NE(refusal.text.find("…"), std::string::npos) << refusal.text;
    EXPECT_GE(box_rect.left, 0);
    EXPECT_LE(box_rect.right, GetSystemMetrics(SM_CXSCREEN));
}

}  // namespace
}  // namespace brinlo
