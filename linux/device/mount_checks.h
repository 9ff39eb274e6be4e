// Whether a target, or anything of it, is in use by the running system:
// mounted, or the disk the system runs from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "linux/device/block_devices.h"
#include "linux/device/mount_table.h"
#include "linux/device/storage_holders.h"
#include "linux/system_paths.h"

namespace brinlo::linux_port {

// Who the target is: a block device by its number, an image file by its
// identity. A mount's source text is whatever its file system chose to say
// and is never compared.
struct TargetIdentity {
    std::optional<FileIdentity> file;
    std::optional<DeviceNumber> device;
};

// Where the target, a partition of it, or a loop device backed by it is
// mounted; empty when it is not. A FUSE mount of an image has no device
// to match: its daemon holds the image open, which HoldersOf sees.
std::optional<std::string> MountPointOf(const TargetIdentity& target,
                                        const std::vector<MountEntry>& mounts,
                                        const BlockDevices& devices);

// The disk holding the root file system when the device is on it.
std::optional<DeviceNumber> RootDiskOf(DeviceNumber device, const std::vector<MountEntry>& mounts,
                                       const BlockDevices& devices);

}  // namespace brinlo::linux_port
