/*
 * Runs a plan through a platform's executor and prompter and returns an Outcome. The order is
 * check, warnings, confirmation, Prepare, then each step of BuildSteps in turn, then Conclude.
 * Each message goes to the prompter. Once Prepare has succeeded, Finish is called on both exits:
 * after the first failed step, and after Conclude. StepFailureText builds the message for a failed
 * step.
 */
#include "core/build_sequence.h"

#include "core/translation.h"

#include "core/text_format.h"
#include "core/texts.h"

namespace brinlo {

// Picks the message by how the step ended. A stop returns the platform's reason alone. Exit code 0
// here means the step ran but its result was not verified, and -1 means it never started. Any
// other code is shown unsigned, so -2 reads 4294967294.
std::string StepFailureText(const Step& step, const StepExecutor& executor,
                            const StepResult& result) {
    const std::string number = std::to_string(step.number);
    const std::string what =
        DescribeStep(step, executor.SourceName(step), executor.TargetName(step));
    // A stop is the platform's to tell: what it ended and what the target holds.
    if (result.stopped) return result.reason;
    std::string text;
    if (result.exit_code == 0) {
        text = FormatText(Tr(texts::kStepUnverified), {{"step", number}, {"what", what}});
    } else if (result.exit_code == -1) {
        text = FormatText(Tr(texts::kStepNotStarted), {{"step", number}, {"what", what}});
    } else {
        // Windows exit codes are unsigned; show them as the system does.
        const std::string code = std::to_string(static_cast<unsigned int>(result.exit_code));
        text =
            FormatText(Tr(texts::kStepFailed), {{"step", number}, {"what", what}, {"code", code}});
    }
    // The executor's own reason, when it gave one, follows the standard text on a line of its own.
    if (!result.reason.empty()) text += "\n" + result.reason;
    return text;
}

Outcome RunBuildSequence(StepExecutor& executor, Prompter& prompter, std::string_view confirmation,
                         const StepNumbering& numbering) {
    if (const auto checked = executor.Check(); !checked) {
        prompter.ReportError(Tr(texts::kErrorCaption), checked.error());
        return Outcome::kRefused;
    }
    for (const std::string& warning : executor.Warnings()) {
        prompter.Warn(Tr(texts::kWarningCaption), warning);
    }
    if (!prompter.Confirm(Tr(texts::kConfirmCaption), confirmation)) return Outcome::kDeclined;
    // Prepare runs only after the user agreed, so a declined run has written nothing.
    if (const auto prepared = executor.Prepare(); !prepared) {
        prompter.ReportError(Tr(texts::kErrorCaption), prepared.error());
        return Outcome::kFailed;
    }
    for (const Step& planned : BuildSteps()) {
        // A copy, so that the front end's numbering changes only the number in messages and the
        // plan stays as built.
        Step step = planned;
        if (numbering) step.number = numbering(planned);
        const StepResult result = executor.Run(step);
        if (!result.succeeded()) {
            // Finish comes before the report, and the remaining steps are skipped.
            executor.Finish();
            prompter.ReportError(Tr(texts::kErrorCaption), StepFailureText(step, executor, result));
            return Outcome::kFailed;
        }
    }
    // Conclude must run before Finish, but a failure of Conclude is reported only once Finish has
    // run.
    const auto concluded = executor.Conclude();
    executor.Finish();
    if (!concluded) {
        prompter.ReportError(Tr(texts::kErrorCaption), concluded.error());
        return Outcome::kFailed;
    }
    prompter.Inform(Tr(texts::kDoneCaption), *concluded);
    return Outcome::kSucceeded;
}

}  // namespace brinlo
