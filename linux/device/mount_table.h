// The mounts of the running system, from the kernel's mountinfo table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "linux/system_paths.h"

namespace brinlo::linux_port {

struct MountEntry {
    DeviceNumber device;
    std::string mount_point;
    std::string source;  // e.g. "/dev/sdb1"; whatever the file system says
};

// Lines that do not parse are skipped; the kernel writes none such.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// Empty when the file cannot be read.
std::vector<MountEntry> ReadMountInfo(const std::string& path);

}  // namespace brinlo::linux_port
