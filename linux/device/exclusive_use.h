// One storage, one writer, whatever names reach it. A block device opened
// with O_EXCL already keeps out mounts, exclusive holders and its disk or
// partitions; what the kernel does not guard is checked here: an image
// and the loop devices over it, and programs that merely hold it open.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "linux/device/block_devices.h"
#include "linux/device/storage_holders.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {

// An image file is refused while any loop device is backed by it: what
// goes through the loop device bypasses any lock on the file. Asked
// before the image is locked, so a run on the loop device is never kept
// out by one that is about to refuse.
std::expected<void, std::string> CheckNoLoopOver(const FileIdentity& image, const std::string& name,
                                                 const BlockDevices& devices);

// A block device over an image (a loop device, or a partition of one):
// the image is locked as a run on it would lock it, and no other loop
// device may be backed by it. Holds the image's lock while it lives.
struct BackingImage {
    UniqueFd lock;
    FileIdentity identity;
};
std::expected<std::optional<BackingImage>, std::string> LockImageBehind(
    DeviceNumber device, const BlockDevices& devices);

// Refused while another program holds any of `storages` open, naming
// each program and its process.
std::expected<void, std::string> CheckNotHeld(const std::vector<FileIdentity>& storages,
                                              const std::string& name);

// What a block device's holders are looked for on: itself, its disk and
// the disk's partitions.
std::vector<FileIdentity> StoragesOfDevice(DeviceNumber device, const BlockDevices& devices);

}  // namespace brinlo::linux_port
