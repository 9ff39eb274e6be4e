#include "win32/windows_executor.h"

#include <windows.h>

#include "core/text_format.h"
#include "win32/copy_exit_codes.h"
#include "win32/extract_resource_file.h"
#include "win32/system_commands.h"
#include "win32/system_error.h"
#include "win32/win32_texts.h"
#include "win32/windows_command_line.h"

namespace brinlo::win32 {
namespace {

bool DriveExists(const DriveDesignation& drive) {
    return ::GetDriveTypeA(drive.root().c_str()) != DRIVE_NO_ROOT_DIR;
}

bool HoldsWindows(const DriveDesignation& drive) {
    char windows_dir[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemWindowsDirectoryA(windows_dir, MAX_PATH);
    return length >= 2 && windows_dir[1] == ':' && drive.SameDriveAs(windows_dir[0]);
}

}  // namespace

WindowsExecutor::WindowsExecutor(DriveDesignation drive, std::string resource_type,
                                 std::string resource_name)
    : drive_(drive),
      resource_type_(std::move(resource_type)),
      resource_name_(std::move(resource_name)) {}

std::expected<void, std::string> WindowsExecutor::Check() {
    if (!HasResource(resource_type_, resource_name_)) {
        return std::unexpected(std::string{texts::kNoInstaller});
    }
    const std::string name = drive_.text();
    if (!DriveExists(drive_)) {
        return std::unexpected(FormatText(texts::kDriveMissing, {{"drive", name}}));
    }
    if (HoldsWindows(drive_)) {
        return std::unexpected(FormatText(texts::kSystemDrive, {{"drive", name}}));
    }
    if (auto clean = CheckNoStandInCommands(); !clean) return clean;
    return {};
}

std::expected<void, std::string> WindowsExecutor::Prepare() {
    const std::string path = InstallerPath(drive_);
    if (!ExtractResourceFile(resource_type_, resource_name_, path)) {
        const DWORD error = ::GetLastError();
        // A write that broke off halfway must not leave a truncated program.
        ::DeleteFileA(path.c_str());
        return std::unexpected(
            WithSystemReason(FormatText(texts::kInstallerNotWritten, {{"path", path}}), error));
    }
    installer_written_ = true;
    return {};
}

StepResult WindowsExecutor::Run(const Step& step) {
    const int exit_code = RunSystemCommand(WindowsCommandLine(step, drive_), true);
    if (exit_code == -1) return {exit_code, SystemReasonLine(::GetLastError())};
    return {exit_code, ExitCodeMeaning(step, exit_code)};
}

void WindowsExecutor::Finish() {
    if (!installer_written_) return;
    ::DeleteFileA(InstallerPath(drive_).c_str());
    installer_written_ = false;
}

std::string WindowsExecutor::SourceName(const Step& step) const { return WindowsSource(step); }

std::string WindowsExecutor::TargetName(const Step& step) const {
    if (step.kind == StepKind::kInstallLoader) return drive_.text();
    return WindowsPath(drive_, step.target);
}

}  // namespace brinlo::win32
