// The drive preparation as data: the ordered steps, what each one copies
// where and the part it plays. Composing the plan runs nothing, so every
// platform's executor works from the same list.
#pragma once

#include <string>
#include <vector>

namespace brinlo {

enum class StepKind {
    kCopyFile,       // one file into the drive, possibly under a new name
    kCopyFolder,     // a folder with all its subfolders
    kInstallLoader,  // the SYSLINUX installer makes the drive bootable
};

// What a step contributes to the boot medium, so callers ask for a part
// instead of recognising a step by the file it copies.
enum class StepRole {
    kConfiguration,  // the loader's configuration, in the root
    kRamDisk,        // the initial RAM disk, in the root
    kMenuModule,     // the menu module the configuration starts
    kBootFolder,     // the isolinux folder, whole
    kServerFolder,   // the server content
    kLinuxFolder,    // the linux content
    kLoader,         // the installer writes the loader and the boot sector
};

struct Step {
    int number;  // the step's place in the whole sequence, as the user reads it
    StepKind kind;
    StepRole role;
    // Relative to the source tree, '/'-separated; empty for kInstallLoader.
    std::string source;
    // Absolute on the drive, '/'-separated. A trailing '/' names a folder:
    // "/" is the root, "/els/server/" a folder that is created if need be.
    std::string target;
};

// The user counts the confirmation as step 1 and writing the installer out
// as step 2, so the listed steps are numbered from 3 on.
inline constexpr int kWriteInstallerStep = 2;
inline constexpr int kFirstListedStep = kWriteInstallerStep + 1;

// The seven steps, in the order they must run. They do not depend on the
// drive, which is why another platform can run them against an image file.
const std::vector<Step>& BuildSteps();

// The step that plays `role`; every role has exactly one.
const Step& StepFor(StepRole role);

// A part the source tree must hold for the steps to run.
struct SourcePart {
    std::string path;  // relative to the source tree, '/'-separated
    bool folder = false;
};

// The steps' sources in step order; a folder is left out when a listed
// file inside it already requires it.
std::vector<SourcePart> RequiredSourceParts();

// A short Chinese description of what the step does, for messages.
std::string DescribeStep(const Step& step, const std::string& source_name,
                         const std::string& target_name);

}  // namespace brinlo
