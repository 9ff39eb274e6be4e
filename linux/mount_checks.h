// Whether a target, or anything of it, is in use by the running system:
// mounted, or the disk the system runs from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "linux/block_devices.h"
#include "linux/mount_table.h"
#include "linux/system_paths.h"

namespace brinlo::linux_port {

// Who the target is, as mounts can name it.
struct TargetIdentity {
    std::string canonical_path;
    std::optional<DeviceNumber> device;
};

// Where the target, a partition of it, or a loop device backed by it is
// mounted; empty when it is not.
std::optional<std::string> MountPointOf(const TargetIdentity& target,
                                        const std::vector<MountEntry>& mounts,
                                        const BlockDevices& devices);

// The disk holding the root file system when the device is on it.
std::optional<DeviceNumber> RootDiskOf(DeviceNumber device, const std::vector<MountEntry>& mounts,
                                       const BlockDevices& devices);

}  // namespace brinlo::linux_port
