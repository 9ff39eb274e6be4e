// The disks a user could mean when they look for their stick, each with its
// partitions: what they hold, where they are mounted, the stable names udev
// gives them, and whether the running system needs the disk. Read from
// sysfs, mountinfo, /dev/disk/by-id and libblkid, all through SystemPaths
// so tests can play a machine; nothing is opened for writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linux/device/block_devices.h"
#include "linux/device/volume_probe.h"
#include "linux/system_paths.h"

namespace brinlo::linux_port {

// A disk or a partition, as the user may name it.
struct ListedVolume {
    std::string device;       // "/dev/sdb1"
    std::string stable_name;  // "/dev/disk/by-id/usb-...-part1"; empty without one
    std::uint64_t bytes = 0;
    // What it holds; nothing when it could not be read (no rights), and
    // never looked at for a disk with partitions.
    std::optional<FoundVolume> found;
    // Where it is mounted; for a disk, every mount on anything of it.
    std::vector<std::string> mount_points;
};

struct ListedPartition : ListedVolume {
    int number = 0;
};

// Why a disk is never offered as a target, if it is not.
enum class DiskUse {
    kFree,
    kSystem,   // holds the running system's root
    kMounted,  // a file system on it is mounted
    kReadOnly,
};

struct ListedDisk : ListedVolume {
    DiskInfo info;
    std::string backing_file;  // a loop device's
    DiskUse use = DiskUse::kFree;
    std::vector<ListedPartition> partitions;  // in the order of their numbers
};

// Hardware disks and the loop devices that have a writable backing file, in
// the kernel's order; empty slots (a card reader without a card) are left out.
std::vector<ListedDisk> ReadDiskInventory(const SystemPaths& system);

}  // namespace brinlo::linux_port
