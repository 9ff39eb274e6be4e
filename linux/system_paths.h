// Where the kernel tells what is mounted and which disks exist. Tests point
// these at fixture files to play a machine they cannot be.
#pragma once

#include <string>

namespace brinlo::linux_port {

// The MBR code of the distribution's SYSLINUX.
inline constexpr const char* kSyslinuxMbr = "/usr/lib/syslinux/mbr/mbr.bin";

struct SystemPaths {
    std::string mountinfo = "/proc/self/mountinfo";
    std::string sysfs = "/sys";
    // Device nodes, and udev's stable names under disk/by-id and the like.
    std::string dev = "/dev";
    // What udev found out about each device ("b8:16"), where udev runs.
    std::string udev_data = "/run/udev/data";
};

struct DeviceNumber {
    unsigned major = 0;
    unsigned minor = 0;
    bool operator==(const DeviceNumber&) const = default;
};

}  // namespace brinlo::linux_port
