// SYSLINUX's loader and its COM32 modules must come from the same
// generation: 6.x loads ELF modules only, while 3.x and 4.x modules are
// flat binaries that a 6.x loader cannot run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brinlo::linux_port {

inline constexpr const char* kInstallerModules = "/usr/lib/syslinux/modules/bios";

// True when the module is of the ELF generation the installer's loader runs.
bool IsElfModule(const std::filesystem::path& module);

// The installer's own menu with the libraries it loads, to replace a menu
// of an older generation in the drive's root.
std::vector<std::filesystem::path> ReplacementMenuModules(const std::filesystem::path& modules_dir);

}  // namespace brinlo::linux_port
