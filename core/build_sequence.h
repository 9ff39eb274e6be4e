// Runs the steps of the plan in order, between a confirmation and a report.
// The sequence only decides; what a step does and how the user is asked
// belong to the platform, behind the two interfaces below.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/build_plan.h"

namespace brinlo {

// The user's side: modal questions and reports, and the end of the program.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual bool Confirm(std::string_view caption, std::string_view text) = 0;
    virtual void Inform(std::string_view caption, std::string_view text) = 0;
    virtual void ReportError(std::string_view caption, std::string_view text) = 0;
    virtual void RequestTermination() = 0;
};

// The platform's side: one target drive and the means to run steps on it.
class StepExecutor {
public:
    virtual ~StepExecutor() = default;
    // A reason, in Chinese, why the target must not be touched; checked
    // before the user is asked, so a refusal writes nothing.
    virtual std::optional<std::string> Refusal() = 0;
    // Work before the first step (on Windows, writing the installer out).
    virtual std::optional<std::string> Prepare() = 0;
    // The step's exit code: 0 on success, -1 when it could not start.
    virtual int Run(const Step& step) = 0;
    // Always called once Prepare has succeeded, also after a failed step.
    virtual void Finish() = 0;
    // The step's source and destination as the user knows them, e.g.
    // "isolinux\isolinux.cfg" and "F:\syslinux.cfg".
    virtual std::string SourceName(const Step& step) const { return step.source; }
    virtual std::string TargetName(const Step& step) const = 0;
};

enum class Outcome {
    kRefused,    // the target was refused; nothing was written
    kDeclined,   // the user said no; nothing was written
    kFailed,     // a step failed; the run stopped there
    kSucceeded,  // every step succeeded
};

// Termination is requested after a decline and after success, as the
// program has nothing more to do then. After a refusal or a failure the
// window stays, so the user can mend the cause and try again.
Outcome RunBuildSequence(StepExecutor& executor, Prompter& prompter);

// The failure message for a step that ended with `exit_code`.
std::string StepFailureText(const Step& step, const StepExecutor& executor, int exit_code);

}  // namespace brinlo
