/*
 * Builds a flat index of what a FAT volume holds, read by the in-process reader. Each load either
 * resets the index or adds to it through Put, which keeps each entry's FAT-matched key once in the
 * keys_ arena along with a 32-bit size, the first cluster and the order it was put in. Every load
 * ends with Sort, even when the walk failed, so whatever was read can still be searched. FindItem
 * searches by key hash and, among equal keys, returns the one put last. CheckWritten judges a
 * layout against the index, while CheckLoaderInstalled opens the volume itself and reads only the
 * root and the boot sector.
 */
#include "linux/drive_readback.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/drive_path.h"
#include "core/layout_views.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace {

// What the installer writes: the loader and, for 6.x, its core module.
constexpr const char* kLoaderFiles[] = {"/ldlinux.sys", "/ldlinux.c32"};
// The installer puts its name where the formatter put its own (bytes 3 to
// 10 of the boot sector), with its boot code behind the parameter block.
constexpr std::string_view kLoaderOemName = "SYSLINUX";

}  // namespace

std::expected<DriveContents, std::string> DriveContents::Read(const fat::BlockDevice& device,
                                                              std::uint64_t offset) {
    // Fills a fresh object, so a failed load gives the caller only the reader's message and never
    // a half-filled result.
    DriveContents contents;
    if (auto loaded = contents.Load(device, offset); !loaded)
        return std::unexpected(loaded.error());
    return contents;
}

std::expected<void, std::string> DriveContents::Load(const fat::BlockDevice& device,
                                                     std::uint64_t offset) {
    const auto volume = fat::FatVolume::Open(device, offset);
    if (!volume) return std::unexpected(volume.error());
    return Load(*volume);
}

std::expected<void, std::string> DriveContents::Load(const fat::FatVolume& volume) {
    // Both are reset together, so every item's key views storage in the current arena.
    keys_ = PathArena{};
    items_.clear();
    const auto walked = volume.WalkEach("/", [&](const fat::FatEntry& entry) { Put(entry); });
    // Sorted before the error check, so the entries walked before a failure can still be found.
    Sort();
    if (!walked) return std::unexpected(walked.error());
    return {};
}

std::expected<void, std::string> DriveContents::LoadAlong(const fat::FatVolume& volume,
                                                          const DriveLayout& layout) {
    // Keys of every folder the layout reaches; the walk below goes only into these.
    std::unordered_set<std::string> folders;
    for (const DriveEntry& entry : layout.entries) {
        if (entry.drive_path.empty()) continue;
        std::string_view up =
            entry.folder ? entry.drive_path : ResolvedDriveFolder(entry.drive_path);
        while (up != "/" && folders.insert(DrivePathKey(up)).second) up = ResolvedDriveFolder(up);
    }
    keys_ = PathArena{};
    items_.clear();
    const auto walked = volume.WalkInto([&](const fat::FatEntry& entry) {
        Put(entry);
        // Put has just set key_ to this entry's key, so the test needs no second key. Only folders
        // on the layout's paths are entered.
        return entry.folder && folders.contains(key_);
    });
    Sort();
    if (!walked) return std::unexpected(walked.error());
    return {};
}

void DriveContents::Put(const fat::FatEntry& entry) {
    // The key is built in key_ so its buffer is reused from entry to entry; only the arena copy is
    // kept.
    key_ = DrivePathKey(entry.path);
    const std::string_view key = keys_.Keep(std::string_view(key_));
    // order is items_.size() before the push, which is the entry's place in the sequence of puts
    // since the last reset.
    items_.push_back({std::hash<std::string_view>{}(key), key,
                      static_cast<std::uint32_t>(entry.size), entry.first_cluster,
                      static_cast<std::uint32_t>(items_.size()), entry.folder});
}

// Of equal keys the one put last is found, as a map assigned in order gave
// it; the order is in the items, as a stable sort would want as much room
// again.
void DriveContents::Sort() {
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        // Different keys that share a hash end up side by side, ordered only by order; FindItem
        // tells them apart by comparing keys.
        return a.hash != b.hash ? a.hash < b.hash : a.order < b.order;
    });
}

std::expected<void, std::string> DriveContents::LoadPart(const fat::BlockDevice& device,
                                                         std::uint64_t offset,
                                                         const std::string& folder, bool below) {
    const auto volume = fat::FatVolume::Open(device, offset);
    if (!volume) return std::unexpected(volume.error());
    // The folders on the way; one that is missing leaves the rest missing.
    std::string path;
    // Visits each prefix that ends before a '/' and then the whole path. For /boot/isolinux the
    // prefixes are /boot and then /boot/isolinux; for a bare "/" the only prefix is the root,
    // which is skipped.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        path = folder.substr(0, at);
        if (path == "/") continue;
        const auto found = volume->Find(path);
        if (!found) {
            // Every way out sorts first, because Put calls here and in earlier loads have left
            // unsorted items.
            Sort();
            return std::unexpected(found.error());
        }
        // A missing folder ends the load without error; the items put so far stay.
        if (!*found) {
            Sort();
            return {};
        }
        // Each found prefix is put, whether file or folder, so Find can report a file that stands
        // where a folder is expected.
        Put(**found);
        if (!(*found)->folder) {
            Sort();
            return {};
        }
    }
    const auto put = [&](const fat::FatEntry& entry) { Put(entry); };
    std::expected<void, std::string> loaded;
    // With below the whole subtree is walked; otherwise List adds only the folder's direct
    // entries, and a failed List is returned after sorting.
    if (below) {
        loaded = volume->WalkEach(folder, put);
    } else if (const auto entries = volume->List(folder); entries) {
        std::ranges::for_each(*entries, put);
    } else {
        loaded = std::unexpected(entries.error());
    }
    Sort();
    return loaded;
}

const DriveContents::Item* DriveContents::FindItem(const std::string& drive_path) const {
    const std::string key = DrivePathKey(drive_path);
    const std::size_t hash = std::hash<std::string_view>{}(key);
    // upper_bound lands just past the last item with this hash. Stepping back then visits the
    // equal-hash items from the highest order down. With (h, order 3, "/a") and (h, order 7,
    // "/a"), the order-7 item is returned; an item with hash h but another key is passed over.
    auto it = std::upper_bound(items_.begin(), items_.end(), hash,
                               [](std::size_t h, const Item& item) { return h < item.hash; });
    while (it != items_.begin() && (--it)->hash == hash) {
        if (it->key == key) return &*it;
    }
    // Null when no item has both the hash and the key.
    return nullptr;
}

std::optional<FoundEntry> DriveContents::Find(const std::string& drive_path) const {
    const Item* item = FindItem(drive_path);
    if (item == nullptr) return std::nullopt;
    return FoundEntry{.folder = item->folder, .size = item->size};
}

std::optional<fat::FatEntry> DriveContents::Entry(const std::string& drive_path) const {
    const Item* item = FindItem(drive_path);
    if (item == nullptr) return std::nullopt;
    // Only the folder flag, size and first cluster are stored, so the first member is left
    // default-constructed.
    return fat::FatEntry{{}, drive_path, item->folder, item->size, item->first_cluster};
}

EntryKind DriveContents::KindOf(const std::string& drive_path) const {
    const auto found = Find(drive_path);
    if (!found) return EntryKind::kNone;
    return found->folder ? EntryKind::kFolder : EntryKind::kFile;
}

std::expected<void, std::string> CheckWritten(const DriveContents& contents,
                                              const DriveLayout& expected) {
    const std::vector<std::string> missing =
        MissingOrShort(expected, [&](const std::string& path) { return contents.Find(path); });
    if (missing.empty()) return {};
    return std::unexpected(DescribeMissing(missing));
}

// The loader's files lie in the root, so only the root is read, however
// large the volume.
std::expected<void, std::string> CheckLoaderInstalled(const fat::BlockDevice& device,
                                                      std::uint64_t offset) {
    const auto volume = fat::FatVolume::Open(device, offset);
    if (!volume) return std::unexpected(volume.error());
    const auto root = volume->List("/");
    if (!root) return std::unexpected(root.error());
    std::vector<std::string> missing;
    // Each loader file must be a file of non-zero size in the root, matched through DrivePathKey.
    // All missing files are listed in one message.
    for (const char* file : kLoaderFiles) {
        const std::string key = DrivePathKey(file);
        const bool there = std::any_of(root->begin(), root->end(), [&](const fat::FatEntry& entry) {
            return !entry.folder && entry.size > 0 && DrivePathKey(entry.path) == key;
        });
        if (!there) missing.emplace_back(file);
    }
    if (!missing.empty()) {
        return std::unexpected(
            FormatText(Tr(texts::kLoaderFilesMissing), {{"list", NamedPaths(missing)}}));
    }
    const auto sector = volume->BootSector();
    if (!sector) return std::unexpected(sector.error());
    // Compares the 8 bytes of kLoaderOemName at offset 3 of the boot sector, so present files
    // alone do not pass the check.
    if (std::memcmp(sector->data() + 3, kLoaderOemName.data(), kLoaderOemName.size()) != 0) {
        return std::unexpected(
            FormatText(Tr(texts::kLoaderNotInBootSector), {{"target", device.Name()}}));
    }
    return {};
}

}  // namespace brinlo::linux_port
