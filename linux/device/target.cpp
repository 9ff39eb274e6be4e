/*
 * Opens and guards the target a run writes: a block device or an image file. OpenLocked is the
 * shared first step. It opens with O_EXCL, checks an image for mounts and loops, takes the lock,
 * and then checks for other holders. OpenVolume then requires an existing FAT volume, alone or as
 * the one FAT partition of an image. OpenDiskToFormat requires a whole disk or image and refuses
 * non-removable disks unless forced. Both refuse the disk holding "/" and anything mounted.
 * AdoptNewImage only locks a freshly made image, and LaidOut records where a new volume was
 * placed.
 */
#include "linux/device/target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/byte_units.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "linux/device/mount_checks.h"
#include "linux/device/mount_table.h"
#include "linux/device/target_lock.h"
#include "linux/helpers/child_process.h"
#include "linux/linux_texts.h"
#include "linux/refusal.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

constexpr std::uint8_t kGptProtective = 0xEE;

// For a block device the kernel's partition names are preferred. Otherwise the probe's table
// entries are listed with number, start sector, size and type.
std::string DescribePartitionTable(TargetKind kind, const std::optional<DeviceNumber>& device,
                                   const fat::BootSectorProbe& probe, const BlockDevices& devices) {
    std::vector<std::string> names;
    if (device) {
        for (const std::string& name : devices.PartitionNames(*device))
            names.push_back("/dev/" + name);
    }
    if (!names.empty()) return JoinedNames(names);
    for (const fat::PartitionEntry& p : probe.partitions) {
        // A GPT's protective entry only keeps old tools off the disk.
        if (probe.gpt && p.type == kGptProtective) continue;
        char type[3];
        // "%02x" gives two lowercase hex digits, so type 12 prints as "0c"; the buffer holds them
        // and the terminator.
        std::snprintf(type, sizeof type, "%02x", p.type);
        // The size is counted in 512-byte sectors: 2048 sectors print as 1 MiB.
        names.push_back(
            FormatText(Tr(texts::kImagePartition), {{"number", std::to_string(p.number)},
                                                    {"start", std::to_string(p.start_sector)},
                                                    {"size", FormatBytes(p.sector_count * 512)},
                                                    {"type", type}}));
    }
    // A GPT whose partitions the probe did not list is named with a generic text.
    if (names.empty()) names.emplace_back(Tr(texts::kGptPartitions));
    std::string text = JoinedNames(names);
    // Only an image file gets the hint, as only its partitions have no device name to use.
    if (kind == TargetKind::kImageFile) text += std::string(Tr(texts::kImagePartitionHint));
    return text;
}

// The probe's own description of what it found comes first, then blank, then unknown.
std::string FoundInstead(const fat::BootSectorProbe& probe) {
    if (!probe.other.empty()) return probe.other;
    if (probe.blank) return std::string(Tr(texts::kFoundBlank));
    return std::string(Tr(texts::kFoundUnknown));
}

// What the name leads to, opened for writing. O_EXCL makes the kernel
// refuse a block device that is mounted or that another program holds
// exclusively, and a disk whose partition is held (and the reverse); on
// regular files Linux ignores it.
struct Opened {
    UniqueFd fd;
    struct stat st {};
};

std::expected<Opened, std::string> OpenForWriting(const std::string& name,
                                                  const SystemPaths& system) {
    Opened opened;
    // The O_EXCL refusals the kernel makes are the first guard; O_NOCTTY keeps a terminal device
    // from becoming this process's controlling terminal.
    opened.fd.reset(::open(name.c_str(), O_RDWR | O_EXCL | O_CLOEXEC | O_NOCTTY));
    if (!opened.fd) {
        // Saved before stat, which may overwrite errno.
        const int error = errno;
        struct stat st {};
        // A stat after the failed open tells a missing name, a wrong kind, a busy device and a
        // denied one apart.
        if (::stat(name.c_str(), &st) != 0)
            return Refuse(Tr(texts::kTargetMissing), {{"target", name}});
        if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode))
            return Refuse(Tr(texts::kTargetKind), {{"target", name}});
        // EBUSY on a block device means the kernel refused O_EXCL. A mount of it or of its
        // partitions is named if there is one; otherwise it is held by some program.
        if (error == EBUSY && S_ISBLK(st.st_mode)) {
            const DeviceNumber number{::major(st.st_rdev), ::minor(st.st_rdev)};
            const BlockDevices devices(system.sysfs);
            if (const auto mount_point = MountPointOf({std::nullopt, number},
                                                      ReadMountInfo(system.mountinfo), devices)) {
                return Refuse(Tr(texts::kTargetMounted),
                              {{"target", name}, {"mount_point", *mount_point}});
            }
            return Refuse(Tr(texts::kTargetInUse), {{"target", name}});
        }
        // Permission, read-only file system and operation-not-permitted all read to the user as
        // not writable.
        if (error == EACCES || error == EROFS || error == EPERM)
            return Refuse(Tr(texts::kTargetNotWritable), {{"target", name}});
        return Refuse(Tr(texts::kTargetUnreadable),
                      {{"target", name}, {"reason", std::strerror(error)}});
    }
    // Kind and identity come from the opened descriptor, not from the name, which could have been
    // replaced since.
    if (::fstat(opened.fd.get(), &opened.st) != 0) {
        return Refuse(Tr(texts::kTargetUnreadable),
                      {{"target", name}, {"reason", std::strerror(errno)}});
    }
    if (!S_ISREG(opened.st.st_mode) && !S_ISBLK(opened.st.st_mode))
        return Refuse(Tr(texts::kTargetKind), {{"target", name}});
    return opened;
}

std::optional<FileIdentity> FileOf(const StorageIdentity& identity) {
    // A block device has no file identity for loops or mounts to be matched against.
    if (identity.block) return std::nullopt;
    return identity;
}

std::optional<DeviceNumber> BlockNumber(const struct stat& st) {
    if (!S_ISBLK(st.st_mode)) return std::nullopt;
    return DeviceNumber{::major(st.st_rdev), ::minor(st.st_rdev)};
}

// An image mounted through a loop device is named with its mount point,
// one only looped with its loop device.
std::expected<void, std::string> CheckImageUnused(const FileIdentity& image,
                                                  const std::string& name,
                                                  const SystemPaths& system,
                                                  const BlockDevices& devices) {
    // mountinfo is read afresh on each call.
    if (const auto mount_point =
            MountPointOf({image, std::nullopt}, ReadMountInfo(system.mountinfo), devices)) {
        return Refuse(Tr(texts::kTargetMounted), {{"target", name}, {"mount_point", *mount_point}});
    }
    // Loop devices are asked only when no mount was found, so a mounted image is named by its
    // mount point.
    return CheckNoLoopOver(image, name, devices);
}

}  // namespace

// What OpenLocked hands its callers: the locked target, the device number deciding whether disk
// checks apply, and a file's size for formatting.
struct Target::Locked {
    Target target;
    std::optional<DeviceNumber> number;  // a block device's; nothing for a file
    std::uint64_t file_bytes = 0;        // a file's size
};

std::expected<Target::Locked, std::string> Target::OpenLocked(const std::string& name,
                                                              const SystemPaths& system,
                                                              const BlockDevices& devices,
                                                              TargetKind file_kind) {
    auto opened = OpenForWriting(name, system);
    if (!opened) return std::unexpected(std::move(opened.error()));
    const std::optional<DeviceNumber> number = BlockNumber(opened->st);
    // An image is checked before the lock, so a run already on a loop over it is not kept out by
    // this one, which is about to refuse.
    if (!number) {
        if (auto free = CheckImageUnused(IdentityOf(opened->st), name, system, devices); !free) {
            return std::unexpected(std::move(free.error()));
        }
    }
    // A block device starts as kDisk and OpenVolume may narrow it to a partition; a file takes the
    // kind the caller asks for.
    Locked locked{.target = Target(FdBlockDevice(std::move(opened->fd), name),
                                   number ? TargetKind::kDisk : file_kind, IdentityOf(opened->st)),
                  .number = number,
                  .file_bytes = static_cast<std::uint64_t>(opened->st.st_size)};
    // Checks come after the lock: nothing can change between them and the run.
    if (auto lock = LockTarget(locked.target.fd(), name); !lock) {
        // The lock's message is passed on; the already opened descriptor closes when locked is
        // dropped.
        return std::unexpected(lock.error());
    }
    // For a block device this also locks any image behind it, and holders are looked for on the
    // device, its disk, its partitions and that image.
    if (auto alone = locked.target.CheckExclusive(number, devices); !alone) {
        return std::unexpected(std::move(alone.error()));
    }
    return locked;
}

std::expected<Target, std::string> Target::OpenVolume(const std::string& name,
                                                      const SystemPaths& system) {
    const BlockDevices devices(system.sysfs);
    auto locked = OpenLocked(name, system, devices, TargetKind::kImageFile);
    if (!locked) return std::unexpected(std::move(locked.error()));
    Target target = std::move(locked->target);
    const std::optional<DeviceNumber> number = locked->number;

    const auto mounts = ReadMountInfo(system.mountinfo);
    std::optional<DeviceNumber> disk;
    if (number) {
        // A device that has a partition number is a partition; its disk is kept for the MBR below.
        target.partition_number_ = devices.PartitionNumber(*number);
        if (target.partition_number_) target.kind_ = TargetKind::kPartition;
        disk = devices.DiskOf(*number);
        // Writing any part of the disk the running system boots from is refused, naming that disk.
        if (const auto root = RootDiskOf(*number, mounts, devices)) {
            return Refuse(Tr(texts::kTargetHoldsRoot),
                          {{"target", name}, {"disk", "/dev/" + devices.Name(*root)}});
        }
    }
    // Mounts are checked after the lock, by file identity for an image and by number for a device.
    if (const auto mount_point =
            MountPointOf({FileOf(target.identity_), number}, mounts, devices)) {
        return Refuse(Tr(texts::kTargetMounted), {{"target", name}, {"mount_point", *mount_point}});
    }

    // The probe at offset 0 tells a FAT volume, a partition table, a blank or something else
    // apart.
    const auto probe = fat::ProbeDevice(target.device_);
    if (!probe)
        return Refuse(Tr(texts::kTargetUnreadable), {{"target", name}, {"reason", probe.error()}});
    // Only an image file with exactly one partition table entry, of a FAT type, is looked into.
    if (!probe->fat && target.kind_ == TargetKind::kImageFile && probe->partitions.size() == 1 &&
        fat::IsFatPartitionType(probe->partitions.front().type)) {
        // A whole-disk image with one FAT partition, as --create-image makes
        // it and as a stick is read with dd: the volume is taken where it is.
        const fat::PartitionEntry& partition = probe->partitions.front();
        // The volume's byte offset is start sector times 512: a partition at sector 2048 starts at
        // byte 1048576.
        const auto inside = fat::ProbeDevice(target.device_, partition.start_sector * 512);
        // The target becomes an image partition: later reads and writes of the volume go at that
        // offset, and disk() returns the image itself.
        if (inside && inside->fat) {
            target.kind_ = TargetKind::kImagePartition;
            target.volume_offset_ = partition.start_sector * 512;
            target.partition_number_ = partition.number;
            target.fat_ = *inside->fat;
            return target;
        }
        // A FAT partition whose boot sector is damaged is named as such,
        // with what mends it, not as a disk to name a partition of.
        if (inside && !inside->fat_damage.empty()) {
            // The outer message is the FAT damage refusal, and its reason names the partition
            // number and the probe's damage text.
            return Refuse(Tr(fat::texts::kFatDamaged),
                          {{"target", name},
                           {"reason", FormatText(Tr(texts::kPartitionBootDamaged),
                                                 {{"number", std::to_string(partition.number)},
                                                  {"reason", inside->fat_damage}})}});
        }
    }
    if (!probe->fat) {
        // A partition table, or a GPT with no entries listed, is refused, naming the partitions
        // the user could pick instead.
        if (!probe->partitions.empty() || probe->gpt) {
            return Refuse(
                Tr(texts::kTargetPartitioned),
                {{"target", name},
                 {"partitions", DescribePartitionTable(target.kind_, number, *probe, devices)}});
        }
        // Neither FAT nor partitioned: the refusal says what was found in its place.
        return Refuse(Tr(texts::kTargetNotFat),
                      {{"target", name}, {"found", FoundInstead(*probe)}});
    }
    target.fat_ = *probe->fat;
    // Only for a partition whose disk sysfs knows; for other kinds disk_device_ stays empty.
    if (target.kind_ == TargetKind::kPartition && disk) {
        // The disk beside its partition, for the MBR: not exclusive, as the
        // partition already is.
        const std::string disk_path = "/dev/" + devices.Name(*disk);
        auto disk_device = FdBlockDevice::Open(disk_path, true);
        // A disk that cannot be opened is not a refusal: disk_device_ stays empty, so disk()
        // returns null and disk_name() is empty.
        if (disk_device)
            target.disk_device_ = std::make_unique<FdBlockDevice>(std::move(*disk_device));
    }
    return target;
}

std::expected<Target, std::string> Target::OpenDiskToFormat(const std::string& name,
                                                            const SystemPaths& system, bool force) {
    const BlockDevices devices(system.sysfs);
    // A plain file here becomes a disk image to lay out, not a volume.
    auto locked = OpenLocked(name, system, devices, TargetKind::kDiskImage);
    if (!locked) return std::unexpected(std::move(locked.error()));
    Target target = std::move(locked->target);
    const std::optional<DeviceNumber> number = locked->number;

    const auto mounts = ReadMountInfo(system.mountinfo);
    if (number) {
        // Formatting writes a new layout to the whole disk, so naming a partition is refused.
        if (devices.PartitionNumber(*number))
            return Refuse(Tr(texts::kFormatNeedsDisk), {{"target", name}});
        if (const auto root = RootDiskOf(*number, mounts, devices)) {
            return Refuse(Tr(texts::kTargetHoldsRoot),
                          {{"target", name}, {"disk", "/dev/" + devices.Name(*root)}});
        }
        // Without sysfs details for the device its size and removability are unknown, so it is
        // refused with ENODEV's text.
        const auto info = devices.Describe(*number);
        if (!info) {
            return Refuse(Tr(texts::kTargetUnreadable),
                          {{"target", name}, {"reason", std::strerror(ENODEV)}});
        }
        target.disk_info_ = *info;
        // A fixed disk is refused unless the caller forces it; force changes only this check.
        if (!target.disk_info_.removable && !force) {
            return Refuse(Tr(texts::kFormatNotRemovable), {{"target", name}});
        }
    } else {
        // A file's size is its disk size, and an image file always counts as removable.
        target.disk_info_.bytes = locked->file_bytes;
        target.disk_info_.removable = true;
    }
    // Checked last, after the number checks above, so a partition or root disk is refused with its
    // own message first.
    if (const auto mount_point =
            MountPointOf({FileOf(target.identity_), number}, mounts, devices)) {
        return Refuse(Tr(texts::kTargetMounted), {{"target", name}, {"mount_point", *mount_point}});
    }
    return target;
}

// No mount, loop or holder checks are made: only the lock is taken on the new file.
std::expected<Target, std::string> Target::AdoptNewImage(UniqueFd fd, const std::string& name) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return Refuse(Tr(texts::kTargetUnreadable),
                      {{"target", name}, {"reason", std::strerror(errno)}});
    }
    Target target(FdBlockDevice(std::move(fd), name), TargetKind::kDiskImage, IdentityOf(st));
    if (auto locked = LockTarget(target.fd(), name); !locked)
        return std::unexpected(locked.error());
    return target;
}

std::expected<void, std::string> Target::CheckExclusive(std::optional<DeviceNumber> number,
                                                        const BlockDevices& devices) {
    // A file target is looked for as itself only.
    std::vector<FileIdentity> storages{identity_};
    if (number) {
        auto image = LockImageBehind(*number, devices);
        if (!image) return std::unexpected(std::move(image.error()));
        // For a block device the list is rebuilt from StoragesOfDevice, which already contains the
        // device itself.
        storages = StoragesOfDevice(*number, devices);
        if (*image) {
            storages.push_back((*image)->identity);
            // Kept in the target so the image's lock lasts as long as the target does.
            backing_ = std::move(*image);
        }
    }
    return CheckNotHeld(storages, name());
}

// A volume at an offset lies in a partition of the target itself.
fat::BlockDevice* Target::disk() {
    // A volume inside an image partition has the image as its disk, with the MBR at the start of
    // the same file.
    if (volume_offset_ != 0) return &device_;
    return disk_device_.get();
}

std::string Target::disk_name() const {
    // The image's own name, matching disk() returning the target's own device.
    if (volume_offset_ != 0) return name();
    return disk_device_ ? disk_device_->Name() : std::string{};
}

// The path a child process reaches the target by, through the descriptor number it inherits.
std::string HelperTargetPath() { return "/dev/fd/" + std::to_string(kChildTargetFd); }

// Records a freshly laid out volume at `offset`: the partition number becomes 1. A block device
// keeps kDisk; a file becomes an image partition, so disk() then returns the image itself.
void Target::LaidOut(std::uint64_t offset, const fat::FatInfo& fat) {
    volume_offset_ = offset;
    fat_ = fat;
    partition_number_ = 1;
    kind_ = kind_ == TargetKind::kDisk ? TargetKind::kDisk : TargetKind::kImagePartition;
}

}  // namespace brinlo::linux_port
