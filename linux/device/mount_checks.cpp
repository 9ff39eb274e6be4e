/*
 * Matches a target against the mount table by device numbers and file identities only, never by a
 * mount's source text. A block device matches its own mounts and those of its partitions. An image
 * file matches mounts of the loop devices backed by it and of their partitions. RootDiskOf asks
 * whether the target's disk lies under the "/" mount. Both return the first match in mount table
 * order.
 */
#include "linux/device/mount_checks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/byte_units.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {

std::optional<std::string> MountPointOf(const TargetIdentity& target,
                                        const std::vector<MountEntry>& mounts,
                                        const BlockDevices& devices) {
    // The numbers of every loop device backed by the image; stays empty for a block device target.
    std::vector<DeviceNumber> backed;
    if (target.file) {
        for (const LoopDevice& loop : devices.LoopDevices()) {
            if (loop.backing == target.file) backed.push_back(loop.number);
        }
    }
    for (const MountEntry& mount : mounts) {
        // A mount of sdb1 matches target sdb1 directly, and matches target sdb because
        // DiskOf(sdb1) is sdb.
        const bool same_device = target.device && (mount.device == *target.device ||
                                                   devices.DiskOf(mount.device) == target.device);
        // A loop over the image, or a partition of such a loop (loop0p1 on loop0), counts as the
        // image being mounted.
        const bool backed_loop =
            std::find(backed.begin(), backed.end(), mount.device) != backed.end() ||
            std::any_of(backed.begin(), backed.end(),
                        [&](DeviceNumber loop) { return devices.DiskOf(mount.device) == loop; });
        if (same_device || backed_loop) return mount.mount_point;
    }
    return std::nullopt;
}

std::optional<DeviceNumber> RootDiskOf(DeviceNumber device, const std::vector<MountEntry>& mounts,
                                       const BlockDevices& devices) {
    const auto target_disk = devices.DiskOf(device);
    // A device DiskOf gives nothing for is never reported as the root disk.
    if (!target_disk) return std::nullopt;
    for (const MountEntry& mount : mounts) {
        if (mount.mount_point != "/") continue;
        // Every disk BlockDevices places under the root mount's device is compared, so root on a
        // layered device over the target's disk is found as well.
        for (const DeviceNumber disk : devices.UnderlyingDisks(mount.device)) {
            if (disk == *target_disk) return disk;
        }
    }
    return std::nullopt;
}

}  // namespace brinlo::linux_port
