// What a failed step's exit code means, composed on any host.
#include "win32/copy_exit_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/build_sequence.h"
#include "core/texts.h"

namespace brinlo::win32 {
namespace {

// One row of the table: a step chosen by role, the exit code it ended with, and the exact text
// ExitCodeMeaning must give back; rows with empty text check that a code with no listed meaning
// adds nothing.
struct MeaningCase {
    StepRole role;
    int exit_code;
    std::string meaning;  // empty: nothing to add
};

// Parameterised over MeaningCase, so each row of the Codes instantiation below runs and reports as
// its own test.
class ExitCodeMeaningTest : public testing::TestWithParam<MeaningCase> {};

TEST_P(ExitCodeMeaningTest, ExplainsTheDocumentedCodesAndKeepsTheNumber) {
    const MeaningCase& c = GetParam();
    // StepFor picks the step from the build sequence, so the text depends on which command that
    // step runs: code 1 gets one text for an xcopy folder step, another for the copy configuration
    // step, and none for the loader.
    EXPECT_EQ(ExitCodeMeaning(StepFor(c.role), c.exit_code), c.meaning);
}

// The int form of kConsoleClosedExit, since step exit codes are compared as int here; its three
// rows show the same text for a folder step, the loader and the RAM disk step.
const int kClosed = static_cast<int>(kConsoleClosedExit);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Codes, ExitCodeMeaningTest,
    testing::Values(
        MeaningCase{StepRole::kServerFolder, 1, "xcopy 退出码 1 表示没有找到要复制的文件。"},
        MeaningCase{StepRole::kServerFolder, 2, "xcopy 退出码 2 表示复制被中断（按了 Ctrl+C）。"},
        MeaningCase{StepRole::kBootFolder, 4,
                    "xcopy 退出码 4 表示初始化出错：内存或磁盘空间不足，或者驱动器、路径无效。"},
        MeaningCase{StepRole::kLinuxFolder, 5, "xcopy 退出码 5 表示磁盘写入出错。"},
        MeaningCase{StepRole::kLinuxFolder, 3, ""},
        MeaningCase{StepRole::kLinuxFolder, 0, ""},
        MeaningCase{StepRole::kConfiguration, 1,
                    "copy 退出码 1 表示文件没有复制成功：找不到源文件，或者目标无法写入。"},
        MeaningCase{StepRole::kMenuModule, 4, ""},
        MeaningCase{StepRole::kLoader, 1, ""},
        MeaningCase{StepRole::kLoader, 5, ""},
        MeaningCase{StepRole::kRamDisk, kClosed,
                    "退出码 3221225786 表示命令窗口被关闭或按了 Ctrl+C，命令没有执行完。"},
        MeaningCase{StepRole::kServerFolder, kClosed,
                    "退出码 3221225786 表示命令窗口被关闭或按了 Ctrl+C，命令没有执行完。"},
        MeaningCase{StepRole::kLoader, kClosed,
                    "退出码 3221225786 表示命令窗口被关闭或按了 Ctrl+C，命令没有执行完。"}));
// clang-format on

// The meaning goes on the line under the failure message, which keeps the
// number too.
TEST(ExitCodeMeaningTest, FollowsTheStepsFailureMessage) {
    // An executor whose other overrides return empty or fixed values; only the source and target
    // names shape the expected text, and the target gets an "F:" prefix so the message shows where
    // it lands.
    struct Names final : StepExecutor {
        std::expected<void, std::string> Check() override { return {}; }
        std::vector<std::string> Warnings() const override { return {}; }
        std::expected<void, std::string> Prepare() override { return {}; }
        StepResult Run(const Step&) override { return {}; }
        std::expected<std::string, std::string> Conclude() override { return std::string(brinlo::texts::kDoneText); }
        void Finish() override {}
        std::string SourceName(const Step& step) const override { return step.source; }
        std::string TargetName(const Step& step) const override { return "F:" + step.target; }
    } names;
    const Step& step = StepFor(StepRole::kServerFolder);
    // The result carries code 4 together with its meaning, as a failed run would build it.
    const StepResult result{4, ExitCodeMeaning(step, 4)};
    // Expected: the failure line with step number, names and code, then a newline and the meaning
    // for code 4.
    EXPECT_EQ(StepFailureText(step, names, result),
              "第 7 步（复制文件夹 server 到 F:/els/server/）失败，退出码 4，制作已停止。\n"
              "xcopy 退出码 4 表示初始化出错：内存或磁盘空间不足，或者驱动器、路径无效。");
}

}  // namespace
}  // namespace brinlo::win32
