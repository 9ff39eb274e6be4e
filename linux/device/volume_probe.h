// What a partition or a disk holds, as util-linux's libblkid reads it:
// the probing blkid, lsblk and udev do, so a file system is named as the
// system's own tools name it and the tool keeps no reader of its own for
// file systems it never writes.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace brinlo::linux_port {

struct FoundVolume {
    std::string file_system;  // "FAT32", "exFAT", "NTFS", "ext4"...; empty when none
    std::string label;
};

// Nothing when `path` cannot be read, as a device is for most users.
std::optional<FoundVolume> ProbeVolume(const std::string& path);

// The same from udev's record of the device ("ID_FS_TYPE" and the like),
// which udev made with libblkid as root.
FoundVolume VolumeKnownToUdev(const std::map<std::string, std::string>& properties);

// udev's record of a device: its "E:NAME=value" lines; empty where udev
// keeps none.
std::map<std::string, std::string> ReadUdevProperties(const std::string& record);

}  // namespace brinlo::linux_port
