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

// Drives RunBuildSequence through a fake StepExecutor that logs each call and a RecordingPrompter
// that records each dialog, then checks both records and the returned Outcome. Each test sets the
// executor's public fields before the call: a refusal, a failed preparation, or exit codes for
// chosen steps. Together the tests pin the call order (prepare, steps 3 to 9, finish) and which
// dialogs appear for success, decline, refusal, failed preparation and a failed step.
class RecordingExecutor final : public StepExecutor {
public:
    // When set, the sequence shows only this text as an error and asks for no confirmation.
    std::optional<std::string> refusal;
    std::optional<std::string> prepare_failure;
    std::map<int, int> exit_codes;  // step number -> exit code; 0 otherwise
    std::vector<std::string> log;

    std::optional<std::string> Refusal() override { return refusal; }
    std::optional<std::string> Prepare() override {
        log.push_back("prepare");
        return prepare_failure;
    }
    // Any step with no entry in exit_codes exits 0, so a single entry fails exactly that one step.
    int Run(const Step& step) override {
        log.push_back("run " + std::to_string(step.number));
        const auto it = exit_codes.find(step.number);
        return it == exit_codes.end() ? 0 : it->second;
    }
    void Finish() override { log.push_back("finish"); }
    // The prefix shows up in the expected error texts: step 3's target /syslinux.cfg is named
    // there as R:/syslinux.cfg.
    std::string TargetName(const Step& step) const override { return "R:" + step.target; }
};

using testing_support::RecordingPrompter;

// Built with the same helper the prompter uses to record, so tests compare whole recorded strings.
const std::string kConfirm =
    RecordingPrompter::Entry("confirm", texts::kConfirmCaption, texts::kConfirmText);
const std::string kDone = RecordingPrompter::Entry("inform", texts::kDoneCaption, texts::kDoneText);

TEST(BuildSequenceTest, SuccessRunsEveryStepThenReportsAndEnds) {
    RecordingExecutor executor;
    RecordingPrompter prompter{true};
    EXPECT_EQ(RunBuildSequence(executor, prompter), Outcome::kSucceeded);
    // The steps are numbered 3 through 9, and finish comes after the last one.
    EXPECT_EQ(executor.log, (std::vector<std::string>{"prepare", "run 3", "run 4", "run 5", "run 6",
                                                      "run 7", "run 8", "run 9", "finish"}));
    // On success, terminate follows the done notice.
    EXPECT_EQ(prompter.shown, (std::vector<std::string>{kConfirm, kDone, "terminate"}));
}

TEST(BuildSequenceTest, DeclineTouchesNothingAndEnds) {
    RecordingExecutor executor;
    RecordingPrompter prompter{false};
    EXPECT_EQ(RunBuildSequence(executor, prompter), Outcome::kDeclined);
    // Declining comes before Prepare, so not even prepare is logged.
    EXPECT_TRUE(executor.log.empty());
    EXPECT_EQ(prompter.shown, (std::vector<std::string>{kConfirm, "terminate"}));
}

TEST(BuildSequenceTest, RefusalAsksNothingAndKeepsTheProgram) {
    RecordingExecutor executor;
    executor.refusal = "no drive";
    RecordingPrompter prompter{true};
    EXPECT_EQ(RunBuildSequence(executor, prompter), Outcome::kRefused);
    EXPECT_TRUE(executor.log.empty());
    // The executor's own message is shown under the error caption, and no terminate follows,
    // unlike a decline.
    EXPECT_EQ(prompter.shown, (std::vector<std::string>{RecordingPrompter::Entry(
                                  "error", texts::kErrorCaption, "no drive")}));
}

TEST(BuildSequenceTest, UnwrittenInstallerStopsBeforeTheFirstStep) {
    RecordingExecutor executor;
    executor.prepare_failure = "cannot write";
    RecordingPrompter prompter{true};
    EXPECT_EQ(RunBuildSequence(executor, prompter), Outcome::kFailed);
    // No finish is logged: a failed Prepare ends without the cleanup call that a failed step gets.
    EXPECT_EQ(executor.log, (std::vector<std::string>{"prepare"}));
    EXPECT_EQ(
        prompter.shown,
        (std::vector<std::string>{
            kConfirm, RecordingPrompter::Entry("error", texts::kErrorCaption, "cannot write")}));
}

struct FailureCase {
    int step;
    int exit_code;
    std::string message;
};

class StepFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(StepFailureTest, StopsAtTheStepCleansUpAndNamesIt) {
    const FailureCase& c = GetParam();
    RecordingExecutor executor;
    executor.exit_codes[c.step] = c.exit_code;
    RecordingPrompter prompter{true};
    EXPECT_EQ(RunBuildSequence(executor, prompter), Outcome::kFailed);

    std::vector<std::string> expected_runs{"prepare"};
    // For a failure at step 7 this expects runs 3, 4, 5, 6 and 7: the failing step is run, and
    // later steps are not.
    for (int n = 3; n <= c.step; ++n) expected_runs.push_back("run " + std::to_string(n));
    expected_runs.push_back("finish");
    EXPECT_EQ(executor.log, expected_runs);
    // A failed step shows neither the done notice nor terminate.
    EXPECT_EQ(prompter.shown,
              (std::vector<std::string>{
                  kConfirm, RecordingPrompter::Entry("error", texts::kErrorCaption, c.message)}));
}

// Each message names the step, its target with the executor's R: prefix, and the exit code. An
// exit code of -1 gets the wording without any code. The last case casts 0xC0000005u to int, which
// gives a negative value, yet the expected text shows 3221225477, the same bits read as unsigned.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepFailureTest,
    testing::Values(
        FailureCase{3, 1,
                    "第 3 步（复制 isolinux/isolinux.cfg 到 R:/syslinux.cfg）失败，退出码 1，"
                    "制作已停止。"},
        FailureCase{7, 4,
                    "第 7 步（复制文件夹 server 到 R:/els/server/）失败，退出码 4，制作已停止。"},
        FailureCase{9, -1, "第 9 步（在 R:/ 上安装 SYSLINUX 引导）无法启动，制作已停止。"},
        // A Windows status code is shown as the unsigned number it is.
        FailureCase{5, static_cast<int>(0xC0000005u),
                    "第 5 步（复制 isolinux/menu.c32 到 R:/）失败，退出码 3221225477，"
                    "制作已停止。"}));

}  // namespace
}  // namespace brinlo
