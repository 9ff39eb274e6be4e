// The configuration the EFI loader reads from /EFI/BOOT/: the BIOS one with
// its INCLUDEs written in, every file name made absolute against the folder
// the BIOS loader resolves it from, and modules named bare, since the EFI
// builds lie beside the EFI loader and PATH leads to the BIOS ones.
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
    // menu first: the EFI build of each must lie in kEfiBootFolder.
    std::vector<std::string> modules;
    // INCLUDE files that will not be on the drive, as drive paths.
    std::vector<std::string> missing_includes;
};

// `config` is what ReadBootConfig read; its config_file is copied.
EfiConfig WriteEfiConfig(const BootConfig& config, const DriveReader& read);

}  // namespace brinlo
