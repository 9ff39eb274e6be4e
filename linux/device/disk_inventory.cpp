#include "linux/device/disk_inventory.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "linux/device/mount_checks.h"
#include "linux/device/mount_table.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

// Devices opened at once: a probe waits on the device now and then, and
// the others go on meanwhile.
constexpr std::size_t kProbesAtOnce = 4;

// Kernel names ("sdb1") and udev's links to them in disk/by-id.
using StableNames = std::map<std::string, std::vector<std::string>>;

StableNames ReadStableNames(const std::string& dev) {
    StableNames names;
    std::error_code ec;
    for (const auto& link : fs::directory_iterator(fs::path(dev) / "disk" / "by-id", ec)) {
        std::error_code link_ec;
        const fs::path target = fs::read_symlink(link.path(), link_ec);
        if (!link_ec) names[target.filename().string()].push_back(link.path().filename().string());
    }
    return names;
}

// A USB name says what the user plugged in; a WWN or an EUI is only a number.
std::string BestStableName(const StableNames& names, const std::string& device,
                           const std::string& dev) {
    const auto found = names.find(device);
    if (found == names.end()) return {};
    std::vector<std::string> links = found->second;
    const auto rank = [](const std::string& link) {
        if (link.starts_with("usb-")) return 0;
        return link.starts_with("wwn-") || link.starts_with("nvme-eui.") ? 2 : 1;
    };
    std::ranges::sort(links, [&](const std::string& a, const std::string& b) {
        return std::pair(rank(a), a) < std::pair(rank(b), b);
    });
    return (fs::path(dev) / "disk" / "by-id" / links.front()).string();
}

// The kernel name a mount's source names, e.g. a FUSE mount's "/dev/sdb1".
// Only for marking: a listing that marks more than it must refuses nothing.
std::string SourceDevice(const std::string& source, const std::string& dev) {
    if (!source.starts_with("/dev/")) return {};
    const fs::path path = fs::path(dev) / source.substr(5);
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    return (ec ? path : real).filename().string();
}

struct Mounted {
    MountEntry entry;
    std::string source_device;
    std::vector<DeviceNumber> disks;  // the disks it lives on
};

class Inventory {
public:
    explicit Inventory(const SystemPaths& system)
        : system_(system),
          devices_(system.sysfs),
          mounts_(ReadMountInfo(system.mountinfo)),
          names_(ReadStableNames(system.dev)) {
        // Once a device, not once a mount for every disk: many mounts
        // share one device.
        std::map<std::pair<unsigned, unsigned>, std::vector<DeviceNumber>> disks_of;
        for (const MountEntry& mount : mounts_) {
            const std::pair key(mount.device.major, mount.device.minor);
            auto known = disks_of.find(key);
            if (known == disks_of.end())
                known = disks_of.emplace(key, devices_.UnderlyingDisks(mount.device)).first;
            mounted_.push_back({mount, SourceDevice(mount.source, system.dev), known->second});
        }
    }

    std::optional<ListedDisk> Disk(DeviceNumber number) const {
        const auto info = devices_.Describe(number);
        if (!info || info->bytes == 0) return std::nullopt;
        ListedDisk disk;
        disk.info = *info;
        if (info->made_by_kernel) {
            const auto loop = devices_.LoopBehind(number);
            if (!loop || info->read_only) return std::nullopt;
            disk.backing_file = loop->backing_file;
        }
        const auto udev = Udev(number);
        if (disk.info.serial.empty() && udev.contains("ID_SERIAL_SHORT"))
            disk.info.serial = udev.at("ID_SERIAL_SHORT");
        for (const DeviceNumber part : devices_.PartitionDevices(number)) {
            ListedPartition partition;
            partition.number = devices_.PartitionNumber(part).value_or(0);
            Fill(partition, part, Udev(part), true);
            disk.partitions.push_back(std::move(partition));
        }
        std::ranges::sort(disk.partitions, {}, &ListedPartition::number);
        // A disk holds a file system of its own only without a partition table.
        Fill(disk, number, udev, disk.partitions.empty(), info->bytes);
        for (const Mounted& mount : mounted_) {
            if (OnDisk(mount, number, disk)) AddOnce(disk.mount_points, mount.entry.mount_point);
        }
        if (RootDiskOf(number, mounts_, devices_)) {
            disk.use = DiskUse::kSystem;
        } else if (!disk.mount_points.empty()) {
            disk.use = DiskUse::kMounted;
        } else if (disk.info.read_only) {
            disk.use = DiskUse::kReadOnly;
        }
        return disk;
    }

private:
    std::map<std::string, std::string> Udev(DeviceNumber number) const {
        return ReadUdevProperties(system_.udev_data + "/b" + std::to_string(number.major) + ":" +
                                  std::to_string(number.minor));
    }

    // What every disk and partition has: its names, size, contents, mounts.
    // A disk's size is known already; a partition's is read here.
    void Fill(ListedVolume& volume, DeviceNumber number,
              const std::map<std::string, std::string>& udev, bool look_inside,
              std::optional<std::uint64_t> bytes = std::nullopt) const {
        const std::string name = devices_.Name(number);
        volume.device = "/dev/" + name;
        volume.stable_name = BestStableName(names_, name, system_.dev);
        if (bytes) {
            volume.bytes = *bytes;
        } else if (const auto info = devices_.Describe(number)) {
            volume.bytes = info->bytes;
        }
        if (look_inside) {
            // udev probed it with the same library already: the device is
            // opened only where udev keeps no record of what it holds.
            if (udev.contains("ID_FS_TYPE")) {
                volume.found = VolumeKnownToUdev(udev);
            } else {
                probes_.push_back({volume.device, system_.dev + "/" + name, udev});
            }
        }
        for (const Mounted& mount : mounted_) {
            if (mount.entry.device == number || mount.source_device == name)
                AddOnce(volume.mount_points, mount.entry.mount_point);
        }
    }

    bool OnDisk(const Mounted& mount, DeviceNumber number, const ListedDisk& disk) const {
        if (std::ranges::find(mount.disks, number) != mount.disks.end()) return true;
        if (mount.source_device.empty()) return false;
        if ("/dev/" + mount.source_device == disk.device) return true;
        return std::ranges::any_of(disk.partitions, [&](const ListedPartition& partition) {
            return "/dev/" + mount.source_device == partition.device;
        });
    }

    static void AddOnce(std::vector<std::string>& list, const std::string& item) {
        if (std::ranges::find(list, item) == list.end()) list.push_back(item);
    }

public:
    // The volumes left to probe, probed side by side, each result put
    // where its device is listed.
    void Probe(std::vector<ListedDisk>& disks) const {
        std::vector<std::optional<FoundVolume>> found(probes_.size());
        std::atomic<std::size_t> next{0};
        {
            std::vector<std::jthread> workers;
            for (std::size_t i = 0; i < std::min(probes_.size(), kProbesAtOnce); ++i) {
                workers.emplace_back([&] {
                    for (std::size_t at = next++; at < probes_.size(); at = next++)
                        found[at] = ProbeVolume(probes_[at].path);
                });
            }
        }
        const auto put = [&](ListedVolume& volume) {
            for (std::size_t i = 0; i < probes_.size(); ++i) {
                if (probes_[i].device != volume.device) continue;
                volume.found = found[i];
                if (!volume.found && !probes_[i].udev.empty())
                    volume.found = VolumeKnownToUdev(probes_[i].udev);
            }
        };
        for (ListedDisk& disk : disks) {
            put(disk);
            std::ranges::for_each(disk.partitions, put);
        }
    }

private:
    struct PendingProbe {
        std::string device;  // as listed
        std::string path;    // as opened
        std::map<std::string, std::string> udev;
    };

    const SystemPaths& system_;
    mutable std::vector<PendingProbe> probes_;
    BlockDevices devices_;
    std::vector<MountEntry> mounts_;
    std::vector<Mounted> mounted_;
    StableNames names_;
};

}  // namespace

std::vector<ListedDisk> ReadDiskInventory(const SystemPaths& system) {
    const Inventory inventory(system);
    std::vector<ListedDisk> disks;
    for (const DeviceNumber number : BlockDevices(system.sysfs).Disks()) {
        if (auto disk = inventory.Disk(number)) disks.push_back(std::move(*disk));
    }
    inventory.Probe(disks);
    return disks;
}

}  // namespace brinlo::linux_port
