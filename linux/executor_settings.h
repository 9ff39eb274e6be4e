// What a run is asked to do, as the command line gives it: the source, the
// target and how to treat it, and where this machine keeps what the loader
// needs. The executor runs by it, and the strategy for the target is
// chosen from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "linux/boot/menu_modules.h"
#include "linux/system_paths.h"

namespace brinlo::linux_port {

struct ExecutorSettings {
    std::filesystem::path source = ".";
    std::string target;
    std::optional<std::uint64_t> create_image_bytes;
    bool mbr = false;
    bool verify = false;        // compare every file's bytes after the copies
    bool format = false;        // the target is a whole disk to erase and lay out anew
    bool force = false;         // also when the disk is not marked removable
    bool efi = true;            // also /EFI/BOOT, so the drive boots under UEFI
    bool follow_links = false;  // also links that lead out of the source tree
    SystemPaths system;
    std::filesystem::path modules_dir = kInstallerModules;
    std::string mbr_code = kSyslinuxMbr;
};

}  // namespace brinlo::linux_port
