// The kernel's view of disks and partitions, read from sysfs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "linux/device/storage_holders.h"
#include "linux/system_paths.h"

namespace brinlo::linux_port {

// What the kernel says of a whole disk, for the user to recognise it.
struct DiskInfo {
    std::string model;  // vendor and model, as the device reports them
    std::uint64_t bytes = 0;
    bool removable = false;
    bool usb = false;             // reached through a USB bus
    bool read_only = false;       // e.g. a card's lock switch
    bool made_by_kernel = false;  // a loop, device-mapper or RAM disk, not hardware
    std::string serial;           // empty when the device or its bus gives none
};

// A loop device and the file it is backed by: the path the kernel gives
// now, and the file's identity, which is what is compared.
struct LoopDevice {
    DeviceNumber number;
    std::string name;  // e.g. "loop0"
    std::string backing_file;
    std::optional<FileIdentity> backing;  // nothing when the file is gone
};

class BlockDevices {
public:
    explicit BlockDevices(std::string sysfs_root) : root_(std::move(sysfs_root)) {}

    // The kernel's name of the device, e.g. "sdb1"; empty when unknown.
    std::string Name(DeviceNumber device) const;
    // The partition's number, or nothing for a whole disk.
    std::optional<int> PartitionNumber(DeviceNumber device) const;
    // The disk a partition belongs to; a whole disk is its own disk.
    std::optional<DeviceNumber> DiskOf(DeviceNumber device) const;
    // The physical disks under a device, through partitions, device-mapper
    // and RAID members: the disks a mount on `device` really lives on.
    std::vector<DeviceNumber> UnderlyingDisks(DeviceNumber device) const;
    // The names of the partitions the kernel knows on `disk`, in order.
    std::vector<std::string> PartitionNames(DeviceNumber disk) const;
    // The device numbers of those partitions.
    std::vector<DeviceNumber> PartitionDevices(DeviceNumber disk) const;
    // Model, size, serial, whether the kernel marks it removable and how it
    // is attached; empty when the device is unknown.
    std::optional<DiskInfo> Describe(DeviceNumber disk) const;
    // Every block device that is not a partition, in the kernel's order of
    // device numbers.
    std::vector<DeviceNumber> Disks() const;
    // Each loop device that has a backing file, with what that file is.
    std::vector<LoopDevice> LoopDevices() const;
    // The file behind `device` when it is a loop device.
    std::optional<LoopDevice> LoopBehind(DeviceNumber device) const;

private:
    std::optional<std::string> DeviceDir(DeviceNumber device) const;
    void CollectDisks(const std::string& dir, int depth, std::vector<DeviceNumber>& out) const;

    std::string root_;
    // Each device's folder as resolved once: a listing asks for it many
    // times, and every resolving reads each link on the way.
    mutable std::map<std::pair<unsigned, unsigned>, std::string> dirs_;
    mutable std::optional<std::string> real_root_;
};

std::optional<DeviceNumber> ParseDeviceNumber(const std::string& text);

}  // namespace brinlo::linux_port
