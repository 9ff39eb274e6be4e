// The loader here is the distribution's SYSLINUX, so the menu the
// configuration starts must be a module of the installer's own set (any of
// them: a menu.c32 that is byte for byte its vesamenu.c32 is kept), with
// the libraries it loads where the loader looks for them. A tree made for
// another SYSLINUX (an ISO's isolinux folder, a 3.x or 4.x module, another
// 6.x build) gets the installer's module put where the loader looks first
// for the name the configuration gives, and its libraries in the loader's
// folder.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "core/boot_chain.h"
#include "core/drive_layout.h"
#include "core/syslinux_config.h"

namespace brinlo::linux_port {

inline constexpr const char* kInstallerModules = "/usr/lib/syslinux/modules/bios";

struct MenuModules {
    // Files for the root, from the installer's module set, the menu first;
    // empty when the tree's own will run.
    std::vector<DriveEntry> root_files;
    // The same for other folders, when the loader looks there first
    // (UI sub/menu.c32, or a CONFIG that moved the loader's folder).
    std::vector<DriveEntry> elsewhere;
    // The installer's module the tree's menu is byte for byte, when it goes
    // by another name (vesamenu.c32 as menu.c32): the EFI loaders get
    // that module's EFI build under the same name.
    std::string same_as;
    // One line for the user that says what was put where and why; empty
    // when nothing changes.
    std::string note;
};

// What the root needs for the configuration's menu to run under the
// installer's loader. `read` reads the drive-to-be. Refused when the
// installer's own set is incomplete.
std::expected<MenuModules, std::string> PlanMenuModules(const BootChainReport& report,
                                                        const DriveReader& read,
                                                        const std::filesystem::path& modules_dir);

}  // namespace brinlo::linux_port
