// The steps as Windows runs them: paths with backslashes and the exact
// command lines for cmd, copy and xcopy. Pure text work, so it builds and
// is tested on any host.
#pragma once

#include <string>

#include "core/build_plan.h"
#include "win32/drive_designation.h"

namespace brinlo::win32 {

// A step's source as Windows names it, relative to the current directory.
std::string WindowsSource(const Step& step);

// Windows paths on the drive, with the backslashes the commands expect.
std::string WindowsPath(const DriveDesignation& drive, const std::string& drive_path);
std::string InstallerPath(const DriveDesignation& drive);

// The command line that runs `step` on Windows, byte for byte.
std::string WindowsCommandLine(const Step& step, const DriveDesignation& drive);

}  // namespace brinlo::win32
