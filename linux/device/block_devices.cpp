/*
 * Reads sysfs under a given root. Each device number is resolved through dev/block/MAJOR:MINOR to
 * its real device folder, which is cached in dirs_. Every query reads small files from that folder
 * or walks its parents and slaves. A partition's folder sits inside its disk's, and DiskOf,
 * PartitionNames and CollectDisks rely on that. The methods are const, but DeviceDir and Describe
 * fill mutable caches on first use, and no lock guards them.
 */
#include "linux/device/block_devices.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

// A missing or unreadable file yields an empty string, which callers take as absent; only the
// first line is kept, without its newline.
std::string ReadLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A device folder's dev file holds "MAJOR:MINOR", e.g. "8:17".
std::optional<DeviceNumber> DeviceNumberOfDir(const fs::path& dir) {
    return ParseDeviceNumber(ReadLine(dir / "dev"));
}

// The kernel names a disk's partitions after it ("sdb1", "nvme0n1p1"), so
// the disk's other entries (queue, power, holders...) are not read.
bool IsPartitionDir(const fs::path& entry, const std::string& disk_dir) {
    // Only the name prefix is checked; both callers also require a non-empty partition file before
    // counting an entry.
    return entry.filename().string().starts_with(fs::path(disk_dir).filename().string());
}

}  // namespace

std::optional<DeviceNumber> ParseDeviceNumber(const std::string& text) {
    std::istringstream in(text);
    unsigned major = 0;
    unsigned minor = 0;
    char colon = 0;
    // "8:17" parses to {8, 17}; "8 17" fails because the character read after 8 is '1', and empty
    // text fails at once.
    if (!(in >> major >> colon >> minor) || colon != ':') return std::nullopt;
    return DeviceNumber{major, minor};
}

std::optional<std::string> BlockDevices::DeviceDir(DeviceNumber device) const {
    const std::pair key(device.major, device.minor);
    // A cached hit returns without touching the filesystem, so a device resolved once keeps its
    // folder for this object's life.
    if (const auto known = dirs_.find(key); known != dirs_.end()) return known->second;
    const fs::path link = fs::path(root_) / "dev" / "block" /
                          (std::to_string(device.major) + ":" + std::to_string(device.minor));
    std::error_code ec;
    // canonical follows the link to the real folder under devices/, so parent_path reaches a
    // partition's disk and the bus folders Describe walks.
    const fs::path dir = fs::canonical(link, ec);
    // A device not there yet may come; only what was found is kept.
    if (ec) return std::nullopt;
    return dirs_.emplace(key, dir.string()).first->second;
}

std::string BlockDevices::Name(DeviceNumber device) const {
    const auto dir = DeviceDir(device);
    return dir ? fs::path(*dir).filename().string() : std::string{};
}

std::optional<int> BlockDevices::PartitionNumber(DeviceNumber device) const {
    const auto dir = DeviceDir(device);
    if (!dir) return std::nullopt;
    const std::string text = ReadLine(fs::path(*dir) / "partition");
    // A whole disk has no partition file and gets none; stoi throws on non-numeric text, which is
    // caught and also gives none.
    if (text.empty()) return std::nullopt;
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<DeviceNumber> BlockDevices::DiskOf(DeviceNumber device) const {
    const auto dir = DeviceDir(device);
    if (!dir) return std::nullopt;
    // The presence of a partition file alone decides; a partition's disk is the folder one level
    // up, read through its dev file.
    if (!fs::exists(fs::path(*dir) / "partition")) return device;
    return DeviceNumberOfDir(fs::path(*dir).parent_path());
}

void BlockDevices::CollectDisks(const std::string& dir, int depth,
                                std::vector<DeviceNumber>& out) const {
    fs::path path(dir);
    // A partition, whether passed in or reached as a member, is replaced by its disk's folder, so
    // only whole disks are collected.
    if (fs::exists(path / "partition")) path = path.parent_path();
    std::error_code ec;
    bool has_slaves = false;
    // Stacked devices (LVM, RAID, crypt) name their members under slaves/.
    if (depth < 8) {
        for (const auto& slave : fs::directory_iterator(path / "slaves", ec)) {
            const fs::path target = fs::canonical(slave.path(), ec);
            if (ec) continue;
            has_slaves = true;
            CollectDisks(target.string(), depth + 1, out);
        }
    }
    // A stacked device is not listed itself, only its members; a device with no resolvable member
    // counts as its own disk.
    if (has_slaves) return;
    if (const auto number = DeviceNumberOfDir(path)) {
        // Duplicates are skipped: a RAID of two partitions of one disk yields that disk once.
        if (std::find(out.begin(), out.end(), *number) == out.end()) out.push_back(*number);
    }
}

std::vector<DeviceNumber> BlockDevices::UnderlyingDisks(DeviceNumber device) const {
    std::vector<DeviceNumber> disks;
    if (const auto dir = DeviceDir(device)) CollectDisks(*dir, 0, disks);
    return disks;
}

std::vector<std::string> BlockDevices::PartitionNames(DeviceNumber disk) const {
    std::vector<std::pair<int, std::string>> found;
    const auto dir = DeviceDir(disk);
    if (!dir) return {};
    std::error_code ec;
    // When the folder cannot be listed, ec is set and the loop runs no times, so the result is
    // empty.
    for (const auto& entry : fs::directory_iterator(*dir, ec)) {
        if (!IsPartitionDir(entry.path(), *dir)) continue;
        const std::string number = ReadLine(entry.path() / "partition");
        if (number.empty()) continue;
        // atoi gives 0 for junk. Sorting by number, then name, puts "sdb10" after "sdb2", which a
        // plain name sort would not.
        found.emplace_back(std::atoi(number.c_str()), entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [number, name] : found) names.push_back(std::move(name));
    return names;
}

std::vector<DeviceNumber> BlockDevices::PartitionDevices(DeviceNumber disk) const {
    std::vector<DeviceNumber> numbers;
    const auto dir = DeviceDir(disk);
    if (!dir) return numbers;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(*dir, ec)) {
        if (!IsPartitionDir(entry.path(), *dir)) continue;
        // The same test as PartitionNames, but the order is that of the folder listing, not of
        // partition numbers.
        if (ReadLine(entry.path() / "partition").empty()) continue;
        if (const auto number = DeviceNumberOfDir(entry.path())) numbers.push_back(*number);
    }
    return numbers;
}

std::optional<DiskInfo> BlockDevices::Describe(DeviceNumber disk) const {
    const auto dir = DeviceDir(disk);
    if (!dir) return std::nullopt;
    const fs::path path(*dir);
    const auto trimmed = [](std::string text) {
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    DiskInfo info;
    info.model = trimmed(ReadLine(path / "device" / "vendor"));
    const std::string model = trimmed(ReadLine(path / "device" / "model"));
    // A space is added only when both parts are present: "ACME" and "Stick" give "ACME Stick", and
    // a lone model stays as it is.
    info.model += (info.model.empty() || model.empty() ? "" : " ") + model;
    // sysfs counts in 512-byte units whatever the disk's own sector size.
    info.bytes = std::strtoull(ReadLine(path / "size").c_str(), nullptr, 10) * 512;
    info.removable = ReadLine(path / "removable") == "1";
    info.read_only = ReadLine(path / "ro") == "1";
    info.serial = trimmed(ReadLine(path / "serial"));  // virtio
    if (info.serial.empty()) info.serial = trimmed(ReadLine(path / "device" / "serial"));
    // The sysfs root is resolved once so the walk below can stop at it; the device folders are
    // already real paths because DeviceDir stores canonical ones.
    if (!real_root_) {
        std::error_code ec;
        real_root_ = fs::canonical(root_, ec).string();
    }
    const fs::path top(*real_root_);
    // Climbs from the device's parent to the sysfs root, or to "/" if that root is never met.
    for (fs::path up = path.parent_path(); up.has_relative_path() && up != top;
         up = up.parent_path()) {
        const std::string name = up.filename().string();
        if (name == "virtual") info.made_by_kernel = true;
        // USB buses are usb1, usb2...; the USB device itself knows the serial.
        if (name.starts_with("usb") && name.size() > 3 &&
            name.find_first_not_of("0123456789", 3) == std::string::npos) {
            info.usb = true;
        }
        // The nearest USB device folder on the way up, the one holding idVendor, supplies the
        // serial when none was read before.
        if (info.serial.empty() && fs::exists(up / "idVendor"))
            info.serial = trimmed(ReadLine(up / "serial"));
    }
    return info;
}

std::vector<DeviceNumber> BlockDevices::Disks() const {
    std::vector<DeviceNumber> disks;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(root_) / "block", ec)) {
        // Entries whose dev file is missing or does not parse are left out.
        if (const auto number = DeviceNumberOfDir(entry.path())) disks.push_back(*number);
    }
    // Numeric order by major, then minor: 8:0, 8:16, 259:0.
    std::sort(disks.begin(), disks.end(), [](DeviceNumber a, DeviceNumber b) {
        return std::pair(a.major, a.minor) < std::pair(b.major, b.minor);
    });
    return disks;
}

namespace {

std::optional<LoopDevice> LoopOfDir(const fs::path& dir) {
    // An empty or missing backing_file means the device is not a loop device or has nothing
    // attached; either way it is not listed.
    const std::string file = ReadLine(dir / "loop" / "backing_file");
    if (file.empty()) return std::nullopt;
    const auto number = DeviceNumberOfDir(dir);
    if (!number) return std::nullopt;
    return LoopDevice{.number = *number,
                      .name = dir.filename().string(),
                      .backing_file = file,
                      .backing = IdentityOfPath(file)};
}

}  // namespace

std::vector<LoopDevice> BlockDevices::LoopDevices() const {
    std::vector<LoopDevice> loops;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(root_) / "block", ec)) {
        std::error_code canonical_ec;
        const fs::path dir = fs::canonical(entry.path(), canonical_ec);
        // When an entry's link cannot be resolved, its own path under block/ is read instead.
        if (auto loop = LoopOfDir(canonical_ec ? entry.path() : dir))
            loops.push_back(std::move(*loop));
    }
    return loops;
}

std::optional<LoopDevice> BlockDevices::LoopBehind(DeviceNumber device) const {
    const auto dir = DeviceDir(device);
    if (!dir) return std::nullopt;
    // Goes through the cached device folder, unlike LoopDevices, which resolves each entry of
    // block/ itself.
    return LoopOfDir(*dir);
}

}  // namespace brinlo::linux_port
