// The command runner against real child processes under Wine.
#include "win32/execute_and_wait.h"

#include <gtest/gtest.h>

#include "tests/win32/test_support.h"
#include "win32/extract_resource_file.h"

namespace brinlo::win32 {
namespace {
namespace fs = std::filesystem;
using namespace brinlo::test;

class ExecuteAndWaitTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ExtractResourceFile("exefile", "syslinux", child_.string()));
    }
    std::string ChildLine(const std::string& arguments = "") const {
        return child_.string() + (arguments.empty() ? "" : " " + arguments);
    }

    TempDir dir_;
    fs::path child_ = dir_.path() / "child.exe";
    fs::path log_ = dir_.path() / "child.log";
    ScopedEnv log_env_{"BRINLO_STANDIN_LOG", log_.string()};
};

TEST_F(ExecuteAndWaitTest, HandsOnTheExitCodeBitForBit) {
    for (const char* code : {"0", "1", "255", "-1073741819"}) {
        ScopedEnv exit_env{"BRINLO_STANDIN_EXIT", code};
        EXPECT_EQ(ExecuteAndWait(ChildLine(), true), std::stoi(code)) << code;
    }
}

TEST_F(ExecuteAndWaitTest, MissingProgramGivesMinusOne) {
    EXPECT_EQ(ExecuteAndWait((dir_.path() / "no-such-program.exe").string(), true), -1);
    EXPECT_EQ(ExecuteAndWait("", true), -1);
}

TEST_F(ExecuteAndWaitTest, TakesExactly512BytesAndRefuses513) {
    std::string line = ChildLine("x");
    ASSERT_LT(line.size(), kMaxCommandLine);
    line.append(kMaxCommandLine - line.size(), 'y');
    ASSERT_EQ(line.size(), 512u);
    EXPECT_EQ(ExecuteAndWait(line, true), 0);
    EXPECT_EQ(ReadRecord(log_)["cmdline"], line);

    fs::remove(log_);
    EXPECT_EQ(ExecuteAndWait(line + "y", true), -1);
    EXPECT_FALSE(fs::exists(log_)) << "a refused line must not start anything";
}

TEST_F(ExecuteAndWaitTest, AsksForAVisibleOrHiddenWindow) {
    struct Case {
        bool visible;
        const char* show;
    };
    for (const Case c : {Case{true, "1"}, Case{false, "0"}}) {
        ASSERT_EQ(ExecuteAndWait(ChildLine(), c.visible), 0);
        const auto record = ReadRecord(log_);
        EXPECT_EQ(record.at("show"), c.show);
        EXPECT_EQ(std::stoul(record.at("flags")) & STARTF_USESHOWWINDOW, 1u);
    }
}

TEST_F(ExecuteAndWaitTest, ChildInheritsTheCurrentDirectory) {
    TempDir work;
    ScopedCurrentDir in_work{work.path()};
    ASSERT_EQ(ExecuteAndWait(ChildLine(), true), 0);
    EXPECT_EQ(fs::path(ReadRecord(log_).at("cwd")), work.path());

    // A relative program path resolves against it too.
    fs::copy_file(child_, work.path() / "here.exe");
    EXPECT_EQ(ExecuteAndWait("here.exe", true), 0);
    EXPECT_EQ(fs::path(ReadRecord(log_).at("module")), work.path() / "here.exe");
}

}  // namespace
}  // namespace brinlo::win32
