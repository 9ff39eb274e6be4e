#include "core/build_sequence.h"

#include "core/text_format.h"
#include "core/texts.h"

namespace brinlo {

std::string StepFailureText(const Step& step, const StepExecutor& executor, int exit_code) {
    const std::string number = std::to_string(step.number);
    const std::string what =
        DescribeStep(step, executor.SourceName(step), executor.TargetName(step));
    if (exit_code == -1) {
        return FormatText(texts::kStepNotStarted, {{"step", number}, {"what", what}});
    }
    // Windows exit codes are unsigned; show them as the system does.
    const std::string code = std::to_string(static_cast<unsigned int>(exit_code));
    return FormatText(texts::kStepFailed, {{"step", number}, {"what", what}, {"code", code}});
}

Outcome RunBuildSequence(StepExecutor& executor, Prompter& prompter) {
    if (const auto refusal = executor.Refusal()) {
        prompter.ReportError(texts::kErrorCaption, *refusal);
        return Outcome::kRefused;
    }
    if (!prompter.Confirm(texts::kConfirmCaption, texts::kConfirmText)) {
        prompter.RequestTermination();
        return Outcome::kDeclined;
    }
    if (const auto failure = executor.Prepare()) {
        prompter.ReportError(texts::kErrorCaption, *failure);
        return Outcome::kFailed;
    }
    for (const Step& step : BuildSteps()) {
        const int exit_code = executor.Run(step);
        if (exit_code != 0) {
            executor.Finish();
            prompter.ReportError(texts::kErrorCaption, StepFailureText(step, executor, exit_code));
            return Outcome::kFailed;
        }
    }
    executor.Finish();
    prompter.Inform(texts::kDoneCaption, texts::kDoneText);
    prompter.RequestTermination();
    return Outcome::kSucceeded;
}

}  // namespace brinlo
