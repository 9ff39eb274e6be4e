#include "linux/shared_storage.h"

#include <sys/sysmacros.h>

#include <filesystem>
#include <optional>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/device/block_devices.h"
#include "linux/device/storage_holders.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace {

// What a name reaches: the storage itself, the disk a block device is on,
// and the file behind that disk when it is a loop device. A name that
// does not exist yet (a new image) is known by its path.
struct Reach {
    std::optional<FileIdentity> self;
    std::optional<DeviceNumber> disk;
    std::optional<FileIdentity> backing;
    std::string path;
};

Reach ReachOf(const std::string& name, const BlockDevices& devices) {
    Reach reach;
    std::error_code ec;
    reach.path = std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec);
    reach.self = IdentityOfPath(name);
    if (!reach.self || !reach.self->block) return reach;
    const auto rdev = static_cast<dev_t>(reach.self->device);
    const DeviceNumber number{::major(rdev), ::minor(rdev)};
    reach.disk = devices.DiskOf(number).value_or(number);
    if (const auto loop = devices.LoopBehind(*reach.disk)) reach.backing = loop->backing;
    return reach;
}

bool SameStorage(const Reach& a, const Reach& b, bool same_disk_too) {
    if (!a.self || !b.self) return !a.path.empty() && a.path == b.path;
    if (*a.self == *b.self) return true;
    const auto is = [](const std::optional<FileIdentity>& x, const std::optional<FileIdentity>& y) {
        return x && y && *x == *y;
    };
    // An image and a loop device over it, or two loop devices over one image.
    if (is(a.backing, b.self) || is(b.backing, a.self) || is(a.backing, b.backing)) return true;
    if (!a.disk || !b.disk || *a.disk != *b.disk) return false;
    // One disk: the disk itself and any partition of it.
    const auto whole = [](const Reach& r) {
        const auto rdev = static_cast<dev_t>(r.self->device);
        return DeviceNumber{::major(rdev), ::minor(rdev)} == *r.disk;
    };
    return same_disk_too || whole(a) || whole(b);
}

}  // namespace

std::vector<std::string> SharedStorageRefusals(const std::vector<std::string>& names,
                                               const SystemPaths& system, bool same_disk_too) {
    const BlockDevices devices(system.sysfs);
    std::vector<Reach> reaches;
    for (const std::string& name : names) reaches.push_back(ReachOf(name, devices));
    std::vector<std::string> refusals(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = 0; j < names.size(); ++j) {
            if (i == j || !SameStorage(reaches[i], reaches[j], same_disk_too)) continue;
            refusals[i] =
                FormatText(Tr(texts::kSameStorage), {{"target", names[i]}, {"other", names[j]}});
            break;
        }
    }
    return refusals;
}

}  // namespace brinlo::linux_port
