// The installer's module sets (SYSLINUX's BIOS modules, and the efi64 and
// efi32 builds of syslinux-efi) are folders that hold each module under the
// name the loader searches for. A module taken from a set takes its
// libraries from the same set, and the set must hold them all.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace brinlo::linux_port {

// The libraries the set's module `module` loads, in the order the loader
// meets them; otherwise the file that is missing or cannot be read as a
// module, to be named to the user.
std::expected<std::vector<std::string>, std::filesystem::path> LibrariesInSet(
    const std::filesystem::path& module, const std::filesystem::path& set);

}  // namespace brinlo::linux_port
