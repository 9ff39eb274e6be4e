// The executor that tells the window which step runs, on any host.
#include "win32/announcing_executor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/texts.h"
#include "core/translation.h"
#include "tests/support/recording_prompter.h"

namespace brinlo::win32 {
namespace {

// Writes down every call, so the order of announcements and calls shows.
class LoggingExecutor final : public StepExecutor {
public:
    // The executor keeps a reference to the caller's log, so the vector must outlive it.
    explicit LoggingExecutor(std::vector<std::string>& log) : log_(log) {}
    std::expected<void, std::string> Check() override {
        log_.push_back("check");
        return {};
    }
    // Warnings is const yet logs its call. This works because log_ is a reference: the const
    // method pushes through it without changing the object itself.
    std::vector<std::string> Warnings() const override {
        log_.push_back("warnings");
        return warnings;
    }
    std::expected<void, std::string> Prepare() override {
        log_.push_back("prepare");
        return {};
    }
    // A step whose number equals failing exits with 1 and every other step exits with 0. Since
    // failing starts at 0 and no step with that number appears in the log, nothing fails by
    // default.
    StepResult Run(const Step& step) override {
        log_.push_back("run " + std::to_string(step.number));
        return {step.number == failing ? 1 : 0, {}};
    }
    // Conclude is not logged, so it never shows in the expected sequences.
    std::expected<std::string, std::string> Conclude() override { return std::string(brinlo::texts::kDoneText); }
    void Finish() override { log_.push_back("finish"); }
    // The prefixes show that names in the prompter's message came from the wrapped executor, not
    // from the wrapper.
    std::string SourceName(const Step& step) const override { return "src:" + step.source; }
    std::string TargetName(const Step& step) const override { return "dst:" + step.target; }

    int failing = 0;
    std::vector<std::string> warnings;

private:
    std::vector<std::string>& log_;
};

// Check and warnings come before any announcement. Step 2 is announced before prepare, each later
// step N is announced just before "run N", and finish follows with no announcement.
TEST(AnnouncingExecutorTest, AnnouncesEachStepJustBeforeItRuns) {
    std::vector<std::string> log;
    LoggingExecutor inner{log};
    AnnouncingExecutor announcing{inner,
                                  [&](int step) { log.push_back("step " + std::to_string(step)); }};
    test::RecordingPrompter prompter{true};
    ASSERT_EQ(RunBuildSequence(announcing, prompter, "?"), Outcome::kSucceeded);
    EXPECT_EQ(log,
              (std::vector<std::string>{"check", "warnings", "step 2", "prepare", "step 3", "run 3", "step 4",
                                        "run 4", "step 5", "run 5", "step 6", "run 6", "step 7",
                                        "run 7", "step 8", "run 8", "step 9", "run 9", "finish"}));
}

TEST(AnnouncingExecutorTest, PassesResultsAndNamesOnUnchanged) {
    std::vector<std::string> log;
    LoggingExecutor inner{log};
    inner.failing = 7;
    // An empty listener must leave every other behaviour unchanged.
    AnnouncingExecutor announcing{inner, {}};  // no listener: nothing is called
    const Step& step = StepFor(StepRole::kServerFolder);
    // The server folder step is step 7, so with failing set to 7 its run exits with 1.
    EXPECT_EQ(announcing.Run(step).exit_code, 1);
    EXPECT_EQ(announcing.SourceName(step), "src:server");
    EXPECT_EQ(announcing.TargetName(step), "dst:/els/server/");
    test::RecordingPrompter prompter{true};
    // The sequence stops at step 7, and the error names its source and target through the
    // wrapper's SourceName and TargetName.
    EXPECT_EQ(RunBuildSequence(announcing, prompter, "?"), Outcome::kFailed);
    EXPECT_EQ(
        prompter.shown.back(),
        test::RecordingPrompter::Entry(
            "error", "制作失败",
            "第 7 步（复制文件夹 src:server 到 dst:/els/server/）失败，退出码 1，制作已停止。"));
}

// Every hook of the interface reaches the executor it wraps: what the
// checks found is shown, not dropped on the way.
TEST(AnnouncingExecutorTest, ForwardsEveryHook) {
    std::vector<std::string> log;
    LoggingExecutor inner{log};
    inner.warnings = {"menu entry 'install' boots /linux/vmlinuz, which is missing"};
    AnnouncingExecutor announcing{inner, {}};
    // A prompter that answers false declines after the warning is shown, so neither prepare nor
    // finish runs in the sequence.
    test::RecordingPrompter prompter{false};
    EXPECT_EQ(RunBuildSequence(announcing, prompter, "?"), Outcome::kDeclined);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.front(), test::RecordingPrompter::Entry("warn", Tr(texts::kWarningCaption),
                                                                     inner.warnings.front()));
    // These direct calls produce the last four log entries in order: warnings, check, prepare,
    // finish. The first two entries come from the declined sequence.
    EXPECT_EQ(announcing.Warnings(), inner.warnings);
    EXPECT_TRUE(announcing.Check());
    EXPECT_TRUE(announcing.Prepare());
    announcing.Finish();
    EXPECT_EQ(log, (std::vector<std::string>{"check", "warnings", "warnings", "check", "prepare",
                                             "finish"}));
}

}  // namespace
}  // namespace brinlo::win32
