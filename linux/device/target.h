// The storage a run writes to, resolved once from what the user typed: it
// is opened here, once, and locked before anything is checked, so every
// check, the copies, the read-back and the MBR all meet the same storage,
// whatever happens to the name meanwhile.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "fat/read/first_sectors.h"
#include "linux/device/block_devices.h"
#include "linux/device/exclusive_use.h"
#include "linux/device/fd_block_device.h"
#include "linux/system_paths.h"

namespace brinlo::linux_port {

enum class TargetKind {
    kImageFile,       // a file that holds one FAT volume
    kDiskImage,       // a file laid out as a whole disk
    kImagePartition,  // the one FAT partition of a whole-disk image
    kDisk,            // a whole block device
    kPartition,       // a partition of a block device
};

// Which storage it is, whatever name reached it.
using StorageIdentity = FileIdentity;

class Target {
public:
    // An existing FAT volume: a partition, a disk, or an image of either.
    // The refusal names what is wrong, in the order a user would mend it.
    static std::expected<Target, std::string> OpenVolume(const std::string& name,
                                                         const SystemPaths& system);
    // A whole disk, or an image file that stands for one, that --format
    // lays out anew. A disk the kernel does not mark removable also needs
    // `force`.
    static std::expected<Target, std::string> OpenDiskToFormat(const std::string& name,
                                                               const SystemPaths& system,
                                                               bool force);
    // A file this run has just made; `name` is what the user will call it.
    static std::expected<Target, std::string> AdoptNewImage(UniqueFd fd, const std::string& name);

    const std::string& name() const { return device_.Name(); }
    TargetKind kind() const { return kind_; }
    fat::BlockDevice& device() { return device_; }
    const fat::BlockDevice& device() const { return device_; }
    int fd() const { return device_.fd(); }
    const StorageIdentity& identity() const { return identity_; }

    // Where the FAT volume starts.
    std::uint64_t volume_offset() const { return volume_offset_; }
    const fat::FatInfo& fat() const { return fat_; }
    // What --format erases, for the confirmation.
    const DiskInfo& disk_info() const { return disk_info_; }

    // A partition's disk, for its MBR: the image itself, or the block
    // device opened beside the partition. Null for a volume without one.
    fat::BlockDevice* disk();
    std::string disk_name() const;
    std::optional<int> partition_number() const { return partition_number_; }
    bool is_partition() const {
        return kind_ == TargetKind::kPartition || kind_ == TargetKind::kImagePartition;
    }

    // After a new layout: one FAT32 partition from `offset`.
    void LaidOut(std::uint64_t offset, const fat::FatInfo& fat);

private:
    // What both openings begin with: the storage opened for writing, used
    // through no other name, and locked; a block device is a kDisk, a file
    // a `file_kind`.
    struct Locked;
    static std::expected<Locked, std::string> OpenLocked(const std::string& name,
                                                         const SystemPaths& system,
                                                         const BlockDevices& devices,
                                                         TargetKind file_kind);
    // No other name of the storage in use: loop devices over an image,
    // the image under a loop device, and programs holding any of them.
    std::expected<void, std::string> CheckExclusive(std::optional<DeviceNumber> number,
                                                    const BlockDevices& devices);

    Target(FdBlockDevice device, TargetKind kind, StorageIdentity identity)
        : device_(std::move(device)), kind_(kind), identity_(identity) {}

    FdBlockDevice device_;
    TargetKind kind_;
    StorageIdentity identity_;
    std::uint64_t volume_offset_ = 0;
    fat::FatInfo fat_{};
    DiskInfo disk_info_;
    std::optional<int> partition_number_;
    std::unique_ptr<FdBlockDevice> disk_device_;  // a block partition's disk
    std::optional<BackingImage> backing_;         // the image under a loop device, locked
};

// How the helper programs name the target: the descriptor they are handed
// as kChildTargetFd, never the name the user typed.
std::string HelperTargetPath();

}  // namespace brinlo::linux_port
