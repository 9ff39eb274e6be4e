// Argument vectors for the mtools programs, all working on the image or
// partition named with -i, and the reading of their answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "linux/child_process.h"

namespace brinlo::linux_port {

// "/els/server/" -> "::/els/server/", the mtools name of a drive path.
std::string DrivePath(const std::string& path);

// Copies files (and with `recursive` folders) into a drive path. Existing
// files are overwritten without asking, as the Windows copies do; -Q stops
// at the first failure.
Argv McopyArgs(const std::string& target, const std::vector<std::string>& sources,
               const std::string& drive_path, bool recursive);

Argv MmdArgs(const std::string& target, const std::string& drive_path);
Argv MdirArgs(const std::string& target, const std::string& drive_path);

// The free bytes from mdir's last line ("  1 234 567 bytes free").
std::optional<std::uint64_t> ParseFreeBytes(std::string_view mdir_output);

// "/els/server/" -> {"/els", "/els/server"}: the folders to make, in order.
std::vector<std::string> FolderChain(const std::string& drive_path);

}  // namespace brinlo::linux_port
