/*
 * Parses the typed designation, builds a Windows executor for that drive with the run's controls,
 * wraps it so each step is announced, and runs the build sequence through the wrapper.
 */
#include "win32/prepare_drive.h"

#include "core/texts.h"
#include "win32/announcing_executor.h"
#include "win32/drive_designation.h"
#include "win32/win32_texts.h"
#include "win32/windows_executor.h"

namespace brinlo::win32 {

Outcome PrepareDrive(std::string_view typed, Prompter& prompter,
                     const std::function<void(int)>& on_step, const RunControls& controls) {
    const auto drive = DriveDesignation::Parse(typed);
    if (!drive) {
        // The refusal is reported before any executor exists, so nothing touches a drive.
        prompter.ReportError(brinlo::texts::kErrorCaption, drive.error());
        return Outcome::kRefused;
    }
    WindowsExecutor executor{*drive};
    executor.SetControls(controls);
    AnnouncingExecutor announcing{executor, on_step};
    return RunBuildSequence(announcing, prompter, texts::kConfirmText);
}

}  // namespace brinlo::win32
