/*
 * Wraps another StepExecutor and passes each call through to it unchanged, first calling the
 * announce callback with a step number where work starts: kWriteInstallerStep before Prepare and
 * the step's own number before Run. An empty callback makes it a plain pass-through. The wrapped
 * executor is held by reference, so it must outlive this one.
 */
#include "win32/announcing_executor.h"

#include <utility>

namespace brinlo::win32 {

AnnouncingExecutor::AnnouncingExecutor(StepExecutor& inner, std::function<void(int)> announce)
    : inner_(inner), announce_(std::move(announce)) {}

void AnnouncingExecutor::Announce(int step_number) const {
    // An empty callback is skipped, so announcing never stops the call that follows.
    if (announce_) announce_(step_number);
}

std::expected<void, std::string> AnnouncingExecutor::Check() { return inner_.Check(); }

std::vector<std::string> AnnouncingExecutor::Warnings() const { return inner_.Warnings(); }

std::expected<void, std::string> AnnouncingExecutor::Prepare() {
    Announce(kWriteInstallerStep);
    return inner_.Prepare();
}

StepResult AnnouncingExecutor::Run(const Step& step) {
    Announce(step.number);
    return inner_.Run(step);
}

std::expected<std::string, std::string> AnnouncingExecutor::Conclude() { return inner_.Conclude(); }

void AnnouncingExecutor::Finish() { inner_.Finish(); }

std::string AnnouncingExecutor::SourceName(const Step& step) const {
    return inner_.SourceName(step);
}

std::string AnnouncingExecutor::TargetName(const Step& step) const {
    return inner_.TargetName(step);
}

}  // namespace brinlo::win32
