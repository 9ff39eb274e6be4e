#include "linux/boot/placed_files.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/drive_path.h"
#include "core/layout_views.h"

namespace brinlo::linux_port {
namespace {

// The layout's entries by key, made once: a look-up per placed file over
// tens of thousands of entries would cost more than the rest of the plan.
// Hashes only, sorted; a hit is checked against the entry's own path.
class LayoutIndex {
public:
    explicit LayoutIndex(DriveLayout& layout) : layout_(layout) {
        index_.reserve(layout.entries.size());
        for (std::size_t i = 0; i < layout.entries.size(); ++i) {
            index_.emplace_back(Hash(DrivePathKey(layout.entries[i].drive_path)), i);
        }
        // Of equal keys the first entry is found, as a map filled in order kept it.
        std::stable_sort(index_.begin(), index_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    DriveEntry* Find(const std::string& key) {
        const std::size_t hash = Hash(key);
        for (auto it =
                 std::lower_bound(index_.begin(), index_.end(), std::pair{hash, std::size_t{0}});
             it != index_.end() && it->first == hash; ++it) {
            DriveEntry& entry = layout_.entries[it->second];
            if (DrivePathKey(entry.drive_path) == key) return &entry;
        }
        return nullptr;
    }
    void Add(const DriveEntry& entry) {
        const std::pair item{Hash(DrivePathKey(entry.drive_path)), layout_.entries.size()};
        index_.insert(std::upper_bound(index_.begin(), index_.end(), item), item);
        layout_.entries.push_back(entry);
    }

private:
    static std::size_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

    DriveLayout& layout_;
    std::vector<std::pair<std::size_t, std::size_t>> index_;  // key hash, entry
};

}  // namespace

std::vector<DriveEntry> PlaceFiles(DriveLayout& layout, const std::vector<DriveEntry>& files) {
    if (files.empty()) return {};
    // Room for each file and every folder on its way, so the layout's
    // entries, sized to the tree, are not moved to twice their room.
    std::size_t most = layout.entries.size();
    for (const DriveEntry& entry : files) {
        most += 1 + static_cast<std::size_t>(std::ranges::count(entry.drive_path, '/'));
    }
    layout.entries.reserve(most);
    LayoutIndex index(layout);
    std::vector<DriveEntry> placed;
    std::set<std::string> made;  // keys of the folders appended here
    const auto ensure_folder = [&](const std::string& path) {
        if (path == "/") return;
        const std::string key = DrivePathKey(path);
        if (index.Find(key) != nullptr) return;
        const DriveEntry folder = MakeDriveEntry(path, {}, true, 0);
        index.Add(folder);
        placed.push_back(folder);
        made.insert(key);
    };
    for (const DriveEntry& entry : files) {
        // The folders on the way, outermost first.
        std::vector<std::string> folders;
        std::string up(entry.drive_path);
        for (up = entry.folder ? up : DriveFolder(up); up != "/"; up = DriveFolder(up)) {
            folders.push_back(up);
        }
        std::for_each(folders.rbegin(), folders.rend(), ensure_folder);
        if (entry.folder) continue;
        if (DriveEntry* same = index.Find(DrivePathKey(entry.drive_path))) {
            *same = entry;
            continue;
        }
        index.Add(entry);
        if (made.contains(DrivePathKey(DriveFolder(entry.drive_path)))) placed.push_back(entry);
    }
    return placed;
}

DriveLayout PlacedLayout(const std::vector<DriveEntry>& placed) {
    DriveLayout part;
    part.entries = placed;
    for (const DriveEntry& entry : placed) {
        if (entry.folder) continue;
        ++part.files;
        part.bytes += entry.size;
    }
    return part;
}

}  // namespace brinlo::linux_port
