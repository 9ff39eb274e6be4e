// An executor that says which step is about to run before passing each
// call on, so a window can show the user where the run stands. Pure
// forwarding, so it builds and is tested on any host.
#pragma once

#include <functional>

#include "core/build_sequence.h"

namespace brinlo::win32 {

class AnnouncingExecutor final : public StepExecutor {
public:
    // `announce` gets the number of the step about to run: the writing of
    // the installer (kWriteInstallerStep) before Prepare, then each
    // listed step. An empty `announce` is never called.
    AnnouncingExecutor(StepExecutor& inner, std::function<void(int)> announce);

    std::expected<void, std::string> Check() override;
    std::vector<std::string> Warnings() const override;
    std::expected<void, std::string> Prepare() override;
    StepResult Run(const Step& step) override;
    std::expected<std::string, std::string> Conclude() override;
    void Finish() override;
    std::string SourceName(const Step& step) const override;
    std::string TargetName(const Step& step) const override;

private:
    void Announce(int step_number) const;

    StepExecutor& inner_;
    std::function<void(int)> announce_;
};

}  // namespace brinlo::win32
