/*
 * Decides whether a target is in use by the running system, by matching it against mount entries.
 * A target matches through its device number, through loop devices backed by its file, or through
 * a mount source whose canonical path is the target's own. The caller supplies the mount list and
 * the block device view, and nothing keeps state between calls.
 */
#include "linux/mount_checks.h"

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
namespace fs = std::filesystem;
namespace {

// A path that cannot be resolved, such as one that does not exist, is compared as given.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    return ec ? path : resolved.string();
}

}  // namespace

std::optional<std::string> MountPointOf(const TargetIdentity& target,
                                        const std::vector<MountEntry>& mounts,
                                        const BlockDevices& devices) {
    // These are the loop devices whose backing file is the target. They are only looked for when
    // the target is a file and not a device.
    std::vector<DeviceNumber> backed;
    if (!target.device) {
        for (const auto& [loop, file] : devices.LoopBackingFiles()) {
            if (Canonical(file) == target.canonical_path) backed.push_back(loop);
        }
    }
    for (const MountEntry& mount : mounts) {
        // A mount matches when it is the target device itself, or a partition whose disk is the
        // target.
        const bool same_device = target.device && (mount.device == *target.device ||
                                                   devices.DiskOf(mount.device) == target.device);
        const bool backed_loop =
            std::find(backed.begin(), backed.end(), mount.device) != backed.end();
        const bool same_source =
            mount.source.starts_with("/") && Canonical(mount.source) == target.canonical_path;
        // The first matching entry in the list's order is returned.
        if (same_device || backed_loop || same_source) return mount.mount_point;
    }
    return std::nullopt;
}

std::optional<DeviceNumber> RootDiskOf(DeviceNumber device, const std::vector<MountEntry>& mounts,
                                       const BlockDevices& devices) {
    const auto target_disk = devices.DiskOf(device);
    // A device with no known disk is never reported as the root's.
    if (!target_disk) return std::nullopt;
    for (const MountEntry& mount : mounts) {
        if (mount.mount_point != "/") continue;
        // The root mount's device can rest on more than one disk, so each disk under it is
        // compared with the target's.
        for (const DeviceNumber disk : devices.UnderlyingDisks(mount.device)) {
            if (disk == *target_disk) return disk;
        }
    }
    return std::nullopt;
}

}  // namespace brinlo::linux_port
