/*
 * Merges extra files into a drive layout. The missing parent folders of each file are added first,
 * outermost first. A file whose path key already exists replaces that entry in place, and any
 * other file is appended. A LayoutIndex, built once, maps path keys to entry positions and is
 * updated on every append. PlaceFiles returns the folders it made and the new files inside them,
 * and PlacedLayout turns that list into a layout with its file and byte totals.
 */
#include "linux/placed_files.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>

#include "core/drive_path.h"
#include "core/layout_views.h"

namespace brinlo::linux_port {
namespace {

// The layout's entries by key, made once: a look-up per placed file over
// tens of thousands of entries would cost more than the rest of the plan.
class LayoutIndex {
public:
    explicit LayoutIndex(DriveLayout& layout) : layout_(layout) {
        for (std::size_t i = 0; i < layout.entries.size(); ++i) {
            // Paths that give the same DrivePathKey share one slot. emplace keeps the position of
            // the first of them.
            index_.emplace(DrivePathKey(layout.entries[i].drive_path), i);
        }
    }
    DriveEntry* Find(const std::string& key) {
        const auto found = index_.find(key);
        // The pointer points into the layout's vector, so it holds only until the next Add, which
        // may reallocate that vector.
        return found == index_.end() ? nullptr : &layout_.entries[found->second];
    }
    void Add(const DriveEntry& entry) {
        // The position is taken before push_back, so it equals the index of the new entry.
        index_.emplace(DrivePathKey(entry.drive_path), layout_.entries.size());
        layout_.entries.push_back(entry);
    }

private:
    DriveLayout& layout_;
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace

std::vector<DriveEntry> PlaceFiles(DriveLayout& layout, const std::vector<DriveEntry>& files) {
    // With no files, the layout is left untouched and nothing is placed.
    if (files.empty()) return {};
    LayoutIndex index(layout);
    std::vector<DriveEntry> placed;
    std::set<std::string> made;  // keys of the folders appended here
    const auto ensure_folder = [&](const std::string& path) {
        if (path == "/") return;
        const std::string key = DrivePathKey(path);
        if (index.Find(key) != nullptr) return;
        // A folder entry with an empty source and a size of zero.
        const DriveEntry folder{path, {}, true, 0};
        index.Add(folder);
        placed.push_back(folder);
        made.insert(key);
    };
    for (const DriveEntry& entry : files) {
        // The folders on the way, outermost first.
        std::vector<std::string> folders;
        // A folder entry starts from its own path, and a file starts from its parent. For "/a/b/f"
        // this collects "/a/b", then "/a". The reverse walk below then creates "/a" first.
        for (std::string up = entry.folder ? entry.drive_path : DriveFolder(entry.drive_path);
             up != "/"; up = DriveFolder(up)) {
            folders.push_back(up);
        }
        std::for_each(folders.rbegin(), folders.rend(), ensure_folder);
        if (entry.folder) continue;
        // A path that is already in the layout is overwritten there and not added to the placed
        // list again.
        if (DriveEntry* same = index.Find(DrivePathKey(entry.drive_path))) {
            *same = entry;
            continue;
        }
        index.Add(entry);
        // Only files inside a folder made by this call are returned. A new file in an existing
        // folder goes into the layout alone.
        if (made.contains(DrivePathKey(DriveFolder(entry.drive_path)))) placed.push_back(entry);
    }
    return placed;
}

DriveLayout PlacedLayout(const std::vector<DriveEntry>& placed) {
    DriveLayout part;
    part.entries = placed;
    for (const DriveEntry& entry : placed) {
        if (entry.folder) continue;
        // Folders count toward neither the file total nor the byte total.
        ++part.files;
        part.bytes += entry.size;
    }
    return part;
}

}  // namespace brinlo::linux_port
