/*
 * Builds the text Windows sees for each step. Paths on the drive are the drive's text followed by
 * the drive path with every '/' turned into '\'. WindowsCommandLine puts these paths into the
 * copy, xcopy or installer line given to cmd.
 */
#include "win32/windows_command_line.h"

#include <algorithm>

namespace brinlo::win32 {
namespace {

std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

std::string WindowsSource(const Step& step) { return Backslashed(step.source); }

std::string WindowsPath(const DriveDesignation& drive, const std::string& drive_path) {
    // Drive "F:" with "/els/linux/a.img" gives "F:\els\linux\a.img".
    return drive.text() + Backslashed(drive_path);
}

std::string InstallerPath(const DriveDesignation& drive) {
    return WindowsPath(drive, "/syslinux.exe");
}

std::string WindowsCommandLine(const Step& step, const DriveDesignation& drive) {
    switch (step.kind) {
        case StepKind::kCopyFile:
            return "cmd /c copy " + WindowsSource(step) + " " + WindowsPath(drive, step.target) +
                   " /y";
        case StepKind::kCopyFolder:
            return "cmd /c xcopy /s /f /Y " + WindowsSource(step) + " " +
                   WindowsPath(drive, step.target);
        case StepKind::kInstallLoader:
            // The installer is run from the drive itself, given the drive's own text and -f.
            return "cmd /c " + InstallerPath(drive) + " " + drive.text() + " -f";
    }
    // Reached only for a kind outside the three cases, which gets an empty line.
    return {};
}

}  // namespace brinlo::win32
