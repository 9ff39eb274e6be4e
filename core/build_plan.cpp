#include "core/build_plan.h"

#include <algorithm>

#include "core/text_format.h"
#include "core/texts.h"

namespace brinlo {
namespace {

std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

const std::vector<Step>& BuildSteps() {
    static const std::vector<Step> steps{
        {3, StepKind::kCopyFile, "isolinux/isolinux.cfg", "/syslinux.cfg"},
        {4, StepKind::kCopyFile, "isolinux/initrd.gz", "/initrd.gz"},
        {5, StepKind::kCopyFile, "isolinux/menu.c32", "/"},
        {6, StepKind::kCopyFolder, "isolinux", "/isolinux/"},
        {7, StepKind::kCopyFolder, "server", "/els/server/"},
        {8, StepKind::kCopyFolder, "linux", "/els/linux/"},
        {9, StepKind::kInstallLoader, "", "/"},
    };
    return steps;
}

std::string WindowsSource(const Step& step) { return Backslashed(step.source); }

std::string WindowsPath(const DriveDesignation& drive, const std::string& drive_path) {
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
            return "cmd /c " + InstallerPath(drive) + " " + drive.text() + " -f";
    }
    return {};
}

std::string DescribeStep(const Step& step, const std::string& source_name,
                         const std::string& target_name) {
    switch (step.kind) {
        case StepKind::kCopyFile:
            return FormatText(texts::kCopyFileWhat,
                              {{"source", source_name}, {"target", target_name}});
        case StepKind::kCopyFolder:
            return FormatText(texts::kCopyFolderWhat,
                              {{"source", source_name}, {"target", target_name}});
        case StepKind::kInstallLoader:
            return FormatText(texts::kInstallWhat, {{"drive", target_name}});
    }
    return {};
}

}  // namespace brinlo
