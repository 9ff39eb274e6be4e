// The drive preparation as data: the ordered steps, what each one copies
// where, and the Windows command line that performs it. Composing the plan
// runs nothing, so every platform's executor works from the same list.
#pragma once

#include <string>
#include <vector>

#include "core/drive_designation.h"

namespace brinlo {

enum class StepKind {
    kCopyFile,       // one file into the drive, possibly under a new name
    kCopyFolder,     // a folder with all its subfolders
    kInstallLoader,  // the SYSLINUX installer makes the drive bootable
};

struct Step {
    int number;  // the step's place in the whole sequence, counting from 1
    StepKind kind;
    // Relative to the source tree, '/'-separated; empty for kInstallLoader.
    std::string source;
    // Absolute on the drive, '/'-separated. A trailing '/' names a folder:
    // "/" is the root, "/els/server/" a folder that is created if need be.
    std::string target;
};

// The seven steps, in the order they must run. They do not depend on the
// drive, which is why another platform can run them against an image file.
const std::vector<Step>& BuildSteps();

// The number the installer write has in the sequence; the copies follow it.
inline constexpr int kWriteInstallerStep = 2;

// A step's source as Windows names it, relative to the current directory.
std::string WindowsSource(const Step& step);

// Windows paths on the drive, with the backslashes the commands expect.
std::string WindowsPath(const DriveDesignation& drive, const std::string& drive_path);
std::string InstallerPath(const DriveDesignation& drive);

// The command line that runs `step` on Windows, byte for byte.
std::string WindowsCommandLine(const Step& step, const DriveDesignation& drive);

// A short Chinese description of what the step does, for messages.
std::string DescribeStep(const Step& step, const std::string& source_name,
                         const std::string& target_name);

}  // namespace brinlo
