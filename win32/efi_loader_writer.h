// The UEFI half of the drive, written by the program itself once the seven
// steps have left the BIOS half there: the carried loader as
// \EFI\BOOT\BOOTX64.EFI, its ldlinux.e64, the EFI builds of the modules the
// configuration runs in \EFI\BOOT\x64 and the loader's own copy of the
// configuration (core/efi_config), each read back after writing.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "win32/carried_efi.h"
#include "win32/drive_designation.h"

namespace brinlo::win32 {

// The module folder as the EFI loader's PATH names it.
inline constexpr const char* kEfiModuleFolder = "/EFI/BOOT/x64";

// What the UEFI half may place, by drive path and size, for the checks
// before the question: every carried module, as which ones the
// configuration runs is known only once it is on the drive, and room for
// the configuration's copy.
std::vector<std::pair<std::string, std::uint64_t>> EfiFilesRoom(const CarriedEfi& efi);

struct EfiWritten {
    // Modules the configuration runs that have no carried EFI build.
    std::vector<std::string> left_out;
};

// Reads the configuration the BIOS loader reads from the drive. The error
// names the file and the system's reason, in Chinese.
std::expected<EfiWritten, std::string> WriteEfiLoader(const DriveDesignation& drive,
                                                      const CarriedEfi& efi);

}  // namespace brinlo::win32
