/*
 * Decides from stat, the mount table, sysfs and a probe of the first sectors whether a path may be
 * written or formatted, and turns each refusal into a translated message. CheckTarget and
 * CheckDiskToFormat both refuse a device on the root file system's disk and anything whose disk,
 * partition, loop device or file is mounted, and they test write access last. CheckTarget also
 * requires a FAT volume, either at the start or in the one FAT partition of a whole-disk image.
 * MountPointOf and RootDiskOf ask BlockDevices how partitions, disks and loop devices relate.
 */
#include "linux/target_checks.h"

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

std::string Canonical(const std::string& path) {
    std::error_code ec;
    const fs::path resolved = fs::canonical(path, ec);
    // When the path cannot be resolved, for example because it does not exist, the text as given
    // is compared instead.
    return ec ? path : resolved.string();
}

std::unexpected<std::string> Refuse(std::string_view pattern,
                                    std::initializer_list<TextField> fields) {
    return std::unexpected(FormatText(pattern, fields));
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    // Items are joined with an ideographic comma, and an empty list gives an empty string.
    for (const std::string& item : items) out += (out.empty() ? "" : "、") + item;
    return out;
}

std::string DescribePartitionTable(const TargetFacts& facts, const BootSectorProbe& probe,
                                   const BlockDevices& devices) {
    std::vector<std::string> names;
    // For a block device, the kernel's own partition names are listed, such as /dev/sdb1. The
    // probed table is used only when there are none.
    if (facts.device) {
        for (const std::string& name : devices.PartitionNames(*facts.device))
            names.push_back("/dev/" + name);
    }
    if (!names.empty()) return Joined(names);
    for (const PartitionEntry& p : probe.partitions) {
        char type[3];
        // The type is written as two hex digits, and the buffer holds those two digits and the
        // terminating zero.
        std::snprintf(type, sizeof type, "%02x", p.type);
        // Sizes come from the sector count at 512 bytes per sector, so 2048 sectors give 1048576
        // bytes.
        names.push_back(
            FormatText(Tr(texts::kImagePartition), {{"number", std::to_string(p.number)},
                                                    {"start", std::to_string(p.start_sector)},
                                                    {"size", FormatBytes(p.sector_count * 512)},
                                                    {"type", type}}));
    }
    // The caller reaches this only when the probe found MBR entries or a GPT, so no entries here
    // means a GPT.
    if (names.empty()) names.emplace_back("GPT");
    std::string text = Joined(names);
    if (facts.kind == TargetKind::kImage) text += std::string(Tr(texts::kImagePartitionHint));
    return text;
}

std::string FoundInstead(const BootSectorProbe& probe) {
    // The probe's own name for what it found comes first, then a blank result, then unknown.
    if (!probe.other.empty()) return probe.other;
    if (probe.blank) return std::string(Tr(texts::kFoundBlank));
    return std::string(Tr(texts::kFoundUnknown));
}

}  // namespace

std::optional<std::string> MountPointOf(const TargetIdentity& target,
                                        const std::vector<MountEntry>& mounts,
                                        const BlockDevices& devices) {
    std::vector<DeviceNumber> backed;
    // Only a file can back a loop device, so a block device target skips this search.
    if (!target.device) {
        for (const auto& [loop, file] : devices.LoopBackingFiles()) {
            if (Canonical(file) == target.canonical_path) backed.push_back(loop);
        }
    }
    for (const MountEntry& mount : mounts) {
        // A match is a mount of the target device itself, or a mount of a partition whose disk is
        // the target.
        const bool same_device = target.device && (mount.device == *target.device ||
                                                   devices.DiskOf(mount.device) == target.device);
        const bool backed_loop =
            std::find(backed.begin(), backed.end(), mount.device) != backed.end();
        // Sources that are not absolute paths are never resolved on disk.
        const bool same_source =
            mount.source.starts_with("/") && Canonical(mount.source) == target.canonical_path;
        // The first matching mount in table order wins.
        if (same_device || backed_loop || same_source) return mount.mount_point;
    }
    return std::nullopt;
}

std::optional<DeviceNumber> RootDiskOf(DeviceNumber device, const std::vector<MountEntry>& mounts,
                                       const BlockDevices& devices) {
    // When sysfs names no disk for the device, this check refuses nothing.
    const auto target_disk = devices.DiskOf(device);
    if (!target_disk) return std::nullopt;
    for (const MountEntry& mount : mounts) {
        if (mount.mount_point != "/") continue;
        // Each disk that BlockDevices lists under the root mount is compared with the target's
        // disk.
        for (const DeviceNumber disk : devices.UnderlyingDisks(mount.device)) {
            if (disk == *target_disk) return disk;
        }
    }
    return std::nullopt;
}

std::expected<TargetFacts, std::string> CheckTarget(const std::string& target,
                                                    const SystemPaths& system) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0)
        return Refuse(Tr(texts::kTargetMissing), {{"target", target}});
    TargetFacts facts;
    facts.path = target;
    // A block device records its number. A regular file keeps the default kind, kImage, and has no
    // device.
    if (S_ISBLK(st.st_mode)) {
        facts.device = DeviceNumber{::major(st.st_rdev), ::minor(st.st_rdev)};
    } else if (!S_ISREG(st.st_mode)) {
        return Refuse(Tr(texts::kTargetKind), {{"target", target}});
    }

    const BlockDevices devices(system.sysfs);
    const auto mounts = ReadMountInfo(system.mountinfo);
    if (facts.device) {
        facts.partition_number = devices.PartitionNumber(*facts.device);
        // A device with a partition number is a partition, and one without is a whole disk.
        facts.kind = facts.partition_number ? TargetKind::kPartition : TargetKind::kDisk;
        facts.disk = devices.DiskOf(*facts.device);
        // Writing is refused for any device on the root file system's disk, including a partition
        // other than the one mounted at /.
        if (const auto disk = RootDiskOf(*facts.device, mounts, devices)) {
            return Refuse(Tr(texts::kTargetHoldsRoot),
                          {{"target", target}, {"disk", "/dev/" + devices.Name(*disk)}});
        }
    }
    // For a file, this also catches a loop device backed by it, or a mount whose source path
    // resolves to it.
    if (const auto mount_point = MountPointOf({Canonical(target), facts.device}, mounts, devices)) {
        return Refuse(Tr(texts::kTargetMounted),
                      {{"target", target}, {"mount_point", *mount_point}});
    }

    const auto probe = ProbeFile(target);
    if (!probe) {
        return Refuse(Tr(texts::kTargetUnreadable),
                      {{"target", target}, {"reason", probe.error()}});
    }
    if (!probe->fat && facts.kind == TargetKind::kImage && probe->partitions.size() == 1 &&
        IsFatPartitionType(probe->partitions.front().type)) {
        // A whole-disk image with one FAT partition, as --create-image makes
        // it and as a stick is read with dd: the volume is taken where it is.
        const PartitionEntry& partition = probe->partitions.front();
        // Example: a partition starting at sector 2048 puts the volume at byte 1048576, where this
        // second probe looks.
        const auto inside = ProbeFile(target, partition.start_sector * 512);
        if (inside && inside->fat) {
            facts.offset = partition.start_sector * 512;
            facts.partition_number = partition.number;
            // This branch returns early, so it needs its own write check.
            if (::access(target.c_str(), W_OK) != 0)
                return Refuse(Tr(texts::kTargetNotWritable), {{"target", target}});
            facts.fat = *inside->fat;
            return facts;
        }
    }
    if (!probe->fat) {
        // With no FAT at the start or in the image's partition, a partition table gets its own
        // refusal, which lists the partitions.
        if (!probe->partitions.empty() || probe->gpt) {
            return Refuse(Tr(texts::kTargetPartitioned),
                          {{"target", target},
                           {"partitions", DescribePartitionTable(facts, *probe, devices)}});
        }
        return Refuse(Tr(texts::kTargetNotFat),
                      {{"target", target}, {"found", FoundInstead(*probe)}});
    }
    // access() tests with the real user and group IDs, and it runs only after every other check
    // has passed.
    if (::access(target.c_str(), W_OK) != 0)
        return Refuse(Tr(texts::kTargetNotWritable), {{"target", target}});
    facts.fat = *probe->fat;
    return facts;
}

std::expected<DiskToFormat, std::string> CheckDiskToFormat(const std::string& target,
                                                           const SystemPaths& system, bool force) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        return Refuse(Tr(texts::kTargetMissing), {{"target", target}});
    }
    DiskToFormat disk;
    disk.facts.path = target;
    const BlockDevices devices(system.sysfs);
    const auto mounts = ReadMountInfo(system.mountinfo);
    if (S_ISBLK(st.st_mode)) {
        const DeviceNumber number{::major(st.st_rdev), ::minor(st.st_rdev)};
        // Formatting takes a whole disk, so a partition is refused.
        if (devices.PartitionNumber(number)) {
            return Refuse(Tr(texts::kFormatNeedsDisk), {{"target", target}});
        }
        disk.facts.kind = TargetKind::kDisk;
        disk.facts.device = number;
        // A whole disk is its own disk.
        disk.facts.disk = number;
        if (const auto root = RootDiskOf(number, mounts, devices)) {
            return Refuse(Tr(texts::kTargetHoldsRoot),
                          {{"target", target}, {"disk", "/dev/" + devices.Name(*root)}});
        }
        const auto info = devices.Describe(number);
        // When sysfs gives no description, the reason shown is the system's text for ENODEV.
        if (!info) {
            return Refuse(Tr(texts::kTargetUnreadable),
                          {{"target", target}, {"reason", std::strerror(ENODEV)}});
        }
        disk.info = *info;
        // A disk that is not marked removable passes only with force.
        if (!disk.info.removable && !force) {
            return Refuse(Tr(texts::kFormatNotRemovable), {{"target", target}});
        }
    } else if (S_ISREG(st.st_mode)) {
        disk.facts.kind = TargetKind::kImage;
        // An image file stands for a removable disk of its current size, so it never needs force.
        disk.info.bytes = static_cast<std::uint64_t>(st.st_size);
        disk.info.removable = true;
    } else {
        return Refuse(Tr(texts::kTargetKind), {{"target", target}});
    }
    if (const auto mount_point =
            MountPointOf({Canonical(target), disk.facts.device}, mounts, devices)) {
        return Refuse(Tr(texts::kTargetMounted),
                      {{"target", target}, {"mount_point", *mount_point}});
    }
    if (::access(target.c_str(), W_OK) != 0) {
        return Refuse(Tr(texts::kTargetNotWritable), {{"target", target}});
    }
    return disk;
}

std::expected<void, std::string> CheckNewImage(const std::string& target) {
    struct stat st {};
    // lstat looks at the path itself, so anything there, even a dangling symbolic link, counts as
    // existing. Any lstat failure lets the check pass.
    if (::lstat(target.c_str(), &st) == 0)
        return Refuse(Tr(texts::kTargetExists), {{"target", target}});
    return {};
}

}  // namespace brinlo::linux_port
