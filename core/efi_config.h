// The configuration an EFI loader reads from /EFI/BOOT/: the BIOS one with
// its INCLUDEs written in, every file name made absolute against the folder
// the BIOS loader resolves it from, modules named bare and found through
// one PATH line to the folder of that loader's own build, and the BIOS
// PATH lines left out, as they lead to the BIOS modules. The 64-bit and
// the 32-bit loader share /EFI/BOOT as their working folder, so no module
// lies there: the loader would take a module of the other build first.
#pragma once

#include <string>
#include <vector>

#include "core/syslinux_config.h"

namespace brinlo {

// Where the EFI loader and everything it loads lie on the drive.
inline constexpr const char* kEfiBootFolder = "/EFI/BOOT";

struct EfiConfig {
    std::string text;
    // The modules the copy runs, bare and with ".c32", each once, the
    // menu first: the EFI build of each must lie in the module folder.
    std::vector<std::string> modules;
    // INCLUDE files that will not be on the drive, as drive paths.
    std::vector<std::string> missing_includes;
};

// `config` is what ReadBootConfig read; its config_file is copied.
// `module_folder` is a drive path ("/EFI/BOOT/x64").
EfiConfig WriteEfiConfig(const BootConfig& config, const DriveReader& read,
                         const std::string& module_folder);

}  // namespace brinlo
