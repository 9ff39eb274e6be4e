#include "linux/placed_files.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/drive_path.h"
#include "core/layout_views.h"

namespace brinlo::linux_port {
namespace {

DriveEntry* Find(DriveLayout& layout, const std::string& key) {
    const auto found =
        std::find_if(layout.entries.begin(), layout.entries.end(),
                     [&](const DriveEntry& e) { return DrivePathKey(e.drive_path) == key; });
    return found == layout.entries.end() ? nullptr : &*found;
}

}  // namespace

std::vector<DriveEntry> PlaceFiles(DriveLayout& layout, const std::vector<DriveEntry>& files) {
    std::vector<DriveEntry> placed;
    std::set<std::string> made;  // keys of the folders appended here
    const auto ensure_folder = [&](const std::string& path) {
        if (path == "/") return;
        const std::string key = DrivePathKey(path);
        if (Find(layout, key) != nullptr) return;
        const DriveEntry folder{path, {}, true, 0};
        layout.entries.push_back(folder);
        placed.push_back(folder);
        made.insert(key);
    };
    for (const DriveEntry& entry : files) {
        // The folders on the way, outermost first.
        std::vector<std::string> folders;
        for (std::string up = entry.folder ? entry.drive_path : DriveFolder(entry.drive_path);
             up != "/"; up = DriveFolder(up)) {
            folders.push_back(up);
        }
        std::for_each(folders.rbegin(), folders.rend(), ensure_folder);
        if (entry.folder) continue;
        if (DriveEntry* same = Find(layout, DrivePathKey(entry.drive_path))) {
            *same = entry;
            continue;
        }
        layout.entries.push_back(entry);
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
