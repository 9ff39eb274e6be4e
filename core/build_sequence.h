// Runs the steps of the plan in order, between a confirmation and a report.
// The sequence only decides; what a step does and how the user is asked
// belong to the platform, behind the two interfaces below. What happens
// after the outcome (ending the program, an exit code) is the front end's.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/build_plan.h"

namespace brinlo {

// The user's side: modal questions and reports.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual bool Confirm(std::string_view caption, std::string_view text) = 0;
    virtual void Inform(std::string_view caption, std::string_view text) = 0;
    // Something the user should know before deciding; the run may go on.
    virtual void Warn(std::string_view caption, std::string_view text) = 0;
    virtual void ReportError(std::string_view caption, std::string_view text) = 0;
};

// How a step ended: its exit code (0 on success, -1 when it could not
// start), whether what it should have written was found on the drive
// afterwards or the user stopped it, and, where one is known, the reason
// in the user's words.
struct StepResult {
    int exit_code = 0;
    std::string reason;
    bool verified = true;
    // The user stopped the run during or before the step; `reason` is then
    // the whole message.
    bool stopped = false;
    bool succeeded() const { return exit_code == 0 && verified && !stopped; }
};

// The platform's side: one target drive and the means to run steps on it.
class StepExecutor {
public:
    virtual ~StepExecutor() = default;
    // Why, in Chinese, the target or the tree must not be used; checked
    // before the user is asked, so a refusal writes nothing.
    virtual std::expected<void, std::string> Check() = 0;
    // What the checks found that does not stop the run, shown before the
    // question; each entry one message. Every hook is pure, so a wrapper
    // cannot leave one out unnoticed.
    virtual std::vector<std::string> Warnings() const = 0;
    // Work before the first step (on Windows, writing the installer out).
    virtual std::expected<void, std::string> Prepare() = 0;
    virtual StepResult Run(const Step& step) = 0;
    // After the last step succeeded: work that needs the whole drive (on
    // Windows, the UEFI loader), then the text that reports success.
    virtual std::expected<std::string, std::string> Conclude() = 0;
    // Always called once Prepare has succeeded, also after a failed step.
    virtual void Finish() = 0;
    // The step's source and destination as the user knows them, e.g.
    // "isolinux\isolinux.cfg" and "F:\syslinux.cfg".
    virtual std::string SourceName(const Step& step) const = 0;
    virtual std::string TargetName(const Step& step) const = 0;
};

enum class Outcome {
    kRefused,    // the target was refused; nothing was written
    kDeclined,   // the user said no; nothing was written
    kFailed,     // a step failed; the run stopped there
    kSucceeded,  // every step succeeded
};

// `confirmation` is the front end's own question: it tells what the user
// will see happen on that platform.
// `numbering` gives each step the number the user reads, where a front end
// counts otherwise than the plan; the plan's own numbers when empty.
using StepNumbering = std::function<int(const Step& step)>;
Outcome RunBuildSequence(StepExecutor& executor, Prompter& prompter, std::string_view confirmation,
                         const StepNumbering& numbering = {});

// The failure message for a step that ended with `result`.
std::string StepFailureText(const Step& step, const StepExecutor& executor,
                            const StepResult& result);

}  // namespace brinlo
