// The sequence's decisions, against a recording executor and prompter.
#include "core/build_sequence.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/texts.h"
#include "tests/support/recording_prompter.h"

namespace brinlo {
namespace {

// Stands in for the real executor. It records the calls it receives in log and returns the set
// refusal, prepare failure or per-step result, so each branch of RunBuildSequence can be driven.
class RecordingExecutor final : public StepExecutor {
public:
    // When set, Check fails with it. Check logs nothing, so a refusal leaves log empty.
    std::optional<std::string> refusal;
    std::optional<std::string> prepare_failure;
    std::map<int, StepResult> results;  // step number -> result; success otherwise
    std::vector<std::string> log;
    // Returned by Warnings; the sequence shows each of them before asking.
    std::vector<std::string> warnings;

    std::vector<std::string> Warnings() const override { return warnings; }
    std::expected<void, std::string> Check() override {
        if (refusal) return std::unexpected(*refusal);
        return {};
    }
    std::expected<void, std::string> Prepare() override {
        log.push_back("prepare");
        if (prepare_failure) return std::unexpected(*prepare_failure);
        return {};
    }
    StepResult Run(const Step& step) override {
        log.push_back("run " + std::to_string(step.number));
        const auto it = results.find(step.number);
        return it == results.end() ? StepResult{} : it->second;
    }
    // Returns the same done text that kDone expects, so a successful run ends with that message.
    std::expected<std::string, std::string> Conclude() override { return std::string(texts::kDoneText); }
    void Finish() override { log.push_back("finish"); }
    std::string SourceName(const Step& step) const override { return step.source; }
    // The R: prefix marks the target side and shows up in every expected failure message.
    std::string TargetName(const Step& step) const override { return "R:" + step.target; }
};

using test::RecordingPrompter;

constexpr std::string_view kQuestion = "Go ahead?";
// Prompter entries as RecordingPrompter records them, as kind, caption and text, for the
// confirmation and the final report.
const std::string kConfirm = RecordingPrompter::Entry("confirm", texts::kConfirmCaption, kQuestion);
const std::string kDone = RecordingPrompter::Entry("inform", texts::kDoneCaption, texts::kDoneText);

// Steps here are numbered 3 to 9, and Finish runs once after the last.
TEST(BuildSequenceTest, SuccessRunsEveryStepThenReports) {
    RecordingExecutor executor;
    RecordingPrompter prompter{true};
    EXPECT_EQ(RunBuildSequence(executor, prompter, kQuestion), Outcome::kSucceeded);
    EXPECT_EQ(executor.log, (std::vector<std::string>{"prepare", "run 3", "run 4", "run 5", "run 6",
                                                      "run 7", "run 8", "run 9", "finish"}));
    EXPECT_EQ(prompter.shown, (std::vector<std::string>{kConfirm, kDone}));
}

// Declining comes before Prepare, so nothing is logged.
TEST(BuildSequenceTest, DeclineTouchesNothing) {
    RecordingExecutor executor;
    RecordingPrompter prompter{false};
    EXPECT_EQ(RunBuildSequence(executor, prompter, kQuestion), Outcome::kDeclined);
    EXPECT_TRUE(executor.log.empty());
    EXPECT_EQ(prompter.shown, (std::vector<std::string>{kConfirm}));
}

// A refusal is shown as an error in place of the question, and Prepare never runs.
TEST(BuildSequenceTest, RefusalAsksNothing) {
    RecordingExecutor executor;
    executor.refusal = "no drive";
    RecordingPrompter prompter{true};
    EXPECT_EQ(RunBuildSequence(executor, prompter, kQuestion), Outcome::kRefused);
    EXPECT_TRUE(executor.log.empty());
    EXPECT_EQ(prompter.shown, (std::vector<std::string>{RecordingPrompter::Entry(
                                  "error", texts::kErrorCaption, "no drive")}));
}

TEST(BuildSequenceTest, WarningsComeBeforeTheQuestion) {
    RecordingExecutor executor;
    executor.warnings = {"entry a has no kernel", "entry b has no initrd"};
    RecordingPrompter prompter{true};
    EXPECT_EQ(RunBuildSequence(executor, prompter, kQuestion), Outcome::kSucceeded);
    ASSERT_GE(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[0],
              RecordingPrompter::Entry("warn", texts::kWarningCaption, "entry a has no kernel"));
    EXPECT_EQ(prompter.shown[1],
              RecordingPrompter::Entry("warn", texts::kWarningCaption, "entry b has no initrd"));
    EXPECT_EQ(prompter.shown[2], kConfirm);
}

// A Prepare failure stops before any step and, unlike a step failure below, Finish is not called.
TEST(BuildSequenceTest, UnwrittenInstallerStopsBeforeTheFirstStep) {
    RecordingExecutor executor;
    executor.prepare_failure = "cannot write";
    RecordingPrompter prompter{true};
    EXPECT_EQ(RunBuildSequence(executor, prompter, kQuestion), Outcome::kFailed);
    EXPECT_EQ(executor.log, (std::vector<std::string>{"prepare"}));
    EXPECT_EQ(
        prompter.shown,
        (std::vector<std::string>{
            kConfirm, RecordingPrompter::Entry("error", texts::kErrorCaption, "cannot write")}));
}

// Builds a result from an exit code and an optional reason given by the platform.
StepResult Exited(int code, const char* reason = "") { return StepResult{code, reason}; }

struct FailureCase {
    int step;
    StepResult result;
    std::string message;
};

class StepFailureTest : public testing::TestWithParam<FailureCase> {};

// Only the named step fails. The log must hold each step up to it, no later one, and then Finish,
// with one error shown after the confirmation.
TEST_P(StepFailureTest, StopsAtTheStepCleansUpAndNamesIt) {
    const FailureCase& c = GetParam();
    RecordingExecutor executor;
    executor.results[c.step] = c.result;
    RecordingPrompter prompter{true};
    EXPECT_EQ(RunBuildSequence(executor, prompter, kQuestion), Outcome::kFailed);

    std::vector<std::string> expected_runs{"prepare"};
    for (int n = 3; n <= c.step; ++n) expected_runs.push_back("run " + std::to_string(n));
    expected_runs.push_back("finish");
    EXPECT_EQ(executor.log, expected_runs);
    EXPECT_EQ(prompter.shown,
              (std::vector<std::string>{
                  kConfirm, RecordingPrompter::Entry("error", texts::kErrorCaption, c.message)}));
}

// Exit code -1 is reported as a step that could not start, with no code. A reason goes on a line
// after the message. Exit code 0 with a false third field gives the read-back message with its
// detail. 0xC0000005 cast to int is negative, yet it is printed as 3221225477, its unsigned value.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepFailureTest,
    testing::Values(
        FailureCase{3, Exited(1),
                    "第 3 步（复制 isolinux/isolinux.cfg 到 R:/syslinux.cfg）失败，退出码 1，"
                    "制作已停止。"},
        FailureCase{7, Exited(4),
                    "第 7 步（复制文件夹 server 到 R:/els/server/）失败，退出码 4，制作已停止。"},
        FailureCase{9, Exited(-1), "第 9 步（在 R:/ 上安装 SYSLINUX 引导）无法启动，制作已停止。"},
        // A reason the platform knows follows on a line of its own.
        FailureCase{8, Exited(5, "磁盘写入错误"),
                    "第 8 步（复制文件夹 linux 到 R:/els/linux/）失败，退出码 5，制作已停止。\n"
                    "磁盘写入错误"},
        // A Windows status code is shown as the unsigned number it is.
        // Exit code 0 but the drive does not hold what the step wrote.
        FailureCase{
            6, StepResult{0, "缺少 /isolinux/a.txt", false},
            "第 6 步（复制文件夹 isolinux 到 R:/isolinux/）报告成功，但读回U盘后发现结果不完整，"
            "制作已停止。\n缺少 /isolinux/a.txt"},
        FailureCase{5, Exited(static_cast<int>(0xC0000005u)),
                    "第 5 步（复制 isolinux/menu.c32 到 R:/）失败，退出码 3221225477，"
                    "制作已停止。"}));

}  // namespace
}  // namespace brinlo
