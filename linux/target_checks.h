// Whether a TARGET may be written to at all. Every check only reads, so a
// refusal leaves the target as it was.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "linux/block_devices.h"
#include "linux/boot_sector.h"
#include "linux/mount_table.h"
#include "linux/system_paths.h"

namespace brinlo::linux_port {

enum class TargetKind { kImage, kPartition, kDisk };

struct TargetFacts {
    std::string path;
    TargetKind kind = TargetKind::kImage;
    FatInfo fat{};
    std::optional<DeviceNumber> device;  // block devices only
    std::optional<DeviceNumber> disk;    // the disk a partition is on
    std::optional<int> partition_number;
    // Where the FAT volume starts in `path`: 0, or the start of the one FAT
    // partition of a whole-disk image.
    std::uint64_t offset = 0;
};

// The checks on an existing TARGET, in the order a user would mend them;
// the refusal the user reads when one fails.
std::expected<TargetFacts, std::string> CheckTarget(const std::string& target,
                                                    const SystemPaths& system);

// A TARGET that --create-image is to make: it must not exist yet.
std::expected<void, std::string> CheckNewImage(const std::string& target);

// A disk that --format is to erase: a whole disk (or an image file that
// stands for one) that nothing of is mounted and that does not hold the
// running system. A disk the kernel does not mark removable also needs
// `force`. `info` is what the confirmation names.
struct DiskToFormat {
    TargetFacts facts;
    DiskInfo info;
};
std::expected<DiskToFormat, std::string> CheckDiskToFormat(const std::string& target,
                                                           const SystemPaths& system, bool force);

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
