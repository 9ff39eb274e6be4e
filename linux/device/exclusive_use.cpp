/*
 * Keeps a target's storage to one writer where O_EXCL does not reach. It refuses an image file
 * while a loop device is backed by it, and locks the image behind a loop device being written. It
 * also refuses while any other process holds open the device, its disk, its partitions or that
 * image. StoragesOfDevice builds the list of identities that CheckNotHeld searches.
 * LockImageBehind hands back the opened image, so its lock lasts as long as the caller keeps the
 * result. Every refusal is a translated message carried in std::unexpected.
 */
#include "linux/device/exclusive_use.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <algorithm>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/device/target_lock.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace {

// Same shape as IdentityOf gives a block device from st_rdev (inode 0, block set), so identities
// built here compare equal to those read from each process's open descriptors.
FileIdentity BlockIdentity(DeviceNumber number) {
    return {.device = static_cast<std::uint64_t>(::makedev(number.major, number.minor)),
            .inode = 0,
            .block = true};
}

// The message names the target as given and the loop device by its /dev path.
std::unexpected<std::string> BacksLoop(const std::string& name, const LoopDevice& loop) {
    return std::unexpected(
        FormatText(Tr(texts::kTargetBacksLoop), {{"target", name}, {"loop", "/dev/" + loop.name}}));
}

}  // namespace

std::expected<void, std::string> CheckNoLoopOver(const FileIdentity& image, const std::string& name,
                                                 const BlockDevices& devices) {
    // Loops are matched by file identity, not path, so a loop set up through another path to the
    // same file is still found.
    for (const LoopDevice& loop : devices.LoopDevices()) {
        if (loop.backing == image) return BacksLoop(name, loop);
    }
    return {};
}

std::expected<std::optional<BackingImage>, std::string> LockImageBehind(
    DeviceNumber device, const BlockDevices& devices) {
    // For a partition of a loop device, such as loop0p1, the loop is its disk; when DiskOf gives
    // nothing the device itself is asked, as for loop0 itself.
    const auto disk = devices.DiskOf(device);
    const auto loop = devices.LoopBehind(disk.value_or(device));
    // Not over a loop device, or the loop's backing file is unknown: there is no image to lock,
    // which is not a refusal.
    if (!loop || !loop->backing) return std::optional<BackingImage>{};
    // A second loop over the same image would let writes bypass the lock taken below, so it is
    // refused, naming the image path and that other loop.
    for (const LoopDevice& other : devices.LoopDevices()) {
        if (other.number != loop->number && other.backing == loop->backing) {
            return BacksLoop(loop->backing_file, other);
        }
    }
    // Opened for reading and writing so LockTarget can take on it the same lock a run aimed
    // directly at the image would take.
    BackingImage image{UniqueFd(::open(loop->backing_file.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY)),
                       *loop->backing};
    // The path is only the way there: what it opens must be the file.
    if (!image.lock || IdentityOfFd(image.lock.get()) != loop->backing) {
        // An image that cannot be opened, or whose path now leads elsewhere, gives no lock and no
        // refusal.
        return std::optional<BackingImage>{};
    }
    // LockTarget's own message is passed on unchanged.
    if (auto locked = LockTarget(image.lock.get(), loop->backing_file); !locked) {
        return std::unexpected(std::move(locked.error()));
    }
    return std::optional<BackingImage>{std::move(image)};
}

std::expected<void, std::string> CheckNotHeld(const std::vector<FileIdentity>& storages,
                                              const std::string& name) {
    // LastingHoldersOf keeps asking for a while, so a program that only glanced at the storage is
    // not named.
    const std::vector<Holder> holders = LastingHoldersOf(storages);
    if (holders.empty()) return {};
    std::string named;
    for (const Holder& holder : holders) {
        // Holders are joined with the translated list separator, each shown as its program name
        // and process id.
        if (!named.empty()) named += Tr(texts::kListSeparator);
        named += FormatText(Tr(texts::kHolder),
                            {{"program", holder.program}, {"pid", std::to_string(holder.pid)}});
    }
    return std::unexpected(
        FormatText(Tr(texts::kTargetHeld), {{"target", name}, {"holders", named}}));
}

std::vector<FileIdentity> StoragesOfDevice(DeviceNumber device, const BlockDevices& devices) {
    // The device comes first. Its disk and each of the disk's partitions are added unless they are
    // the device itself. For sdb1 on sdb with two partitions this gives sdb1, sdb, sdb2; for the
    // whole disk sdb it gives sdb, sdb1, sdb2.
    std::vector<FileIdentity> storages{BlockIdentity(device)};
    const DeviceNumber disk = devices.DiskOf(device).value_or(device);
    if (disk != device) storages.push_back(BlockIdentity(disk));
    for (const DeviceNumber partition : devices.PartitionDevices(disk)) {
        if (partition != device) storages.push_back(BlockIdentity(partition));
    }
    return storages;
}

}  // namespace brinlo::linux_port
