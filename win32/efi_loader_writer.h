// The UEFI half of the drive, written by the program itself once the seven
// steps have left the BIOS half there: the carried loader as
// \EFI\BOOT\BOOTX64.EFI, its ldlinux.e64, the EFI builds of the modules the
// configuration runs in \EFI\BOOT\x64 and the loader's own copy of the
// configuration (core/efi_config), each read back after writing.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "win32/carried_efi.h"
#include "win32/drive_designation.h"

namespace brinlo::win32 {

// The module folder as the EFI loader's PATH names it.
inline constexpr const char* kEfiModuleFolder = "/EFI/BOOT/x64";

struct EfiWritten {
    // Modules the configuration runs that have no carried EFI build.
    std::vector<std::string> left_out;
};

// Reads the configuration the BIOS loader reads from the drive. The error
// names the file and the system's reason, in Chinese.
std::expected<EfiWritten, std::string> WriteEfiLoader(const DriveDesignation& drive,
                                                      const CarriedEfi& efi);

}  // namespace brinlo::win32
