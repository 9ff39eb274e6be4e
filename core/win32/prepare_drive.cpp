/*
 * Parses the typed drive designation; an unparsable one is reported and refused, otherwise the
 * build sequence runs through a WindowsExecutor bound to that drive.
 */
#include "core/win32/prepare_drive.h"

#include "core/drive_designation.h"
#include "core/texts.h"
#include "core/win32/windows_executor.h"

namespace brinlo::win32 {

Outcome PrepareDrive(std::string_view typed, Prompter& prompter) {
    const auto drive = DriveDesignation::Parse(typed);
    if (!drive) {
        prompter.ReportError(texts::kErrorCaption, texts::kBadDrive);
        return Outcome::kRefused;
    }
    WindowsExecutor executor{*drive};
    return RunBuildSequence(executor, prompter);
}

}  // namespace brinlo::win32
