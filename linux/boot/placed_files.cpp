#include "linux/boot/placed_files.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "core/drive_path.h"
#include "core/layout_views.h"

namespace brinlo::linux_port {
namespace {

// The layout's entries by key, made once: a look-up per placed file over
// tens of thousands of entries would cost more than the rest of the plan.
class LayoutIndex {
public:
    LayoutIndex(DriveLayout& layout, std::size_t most) : layout_(layout), table_(most) {
        for (std::size_t i = 0; i < layout.entries.size(); ++i) {
            table_.Add(layout.entries[i].drive_path, static_cast<std::uint32_t>(i));
        }
    }
    // Of equal keys the first entry is found, as a map filled in order kept it.
    DriveEntry* Find(const std::string& key) {
        std::optional<std::uint32_t> found;
        table_.ForEach(key, [&](std::uint32_t number) {
            if (found && number > *found) return;
            if (DrivePathKey(layout_.entries[number].drive_path) == key) found = number;
        });
        return found ? &layout_.entries[*found] : nullptr;
    }
    void Add(const DriveEntry& entry) {
        table_.Add(entry.drive_path, static_cast<std::uint32_t>(layout_.entries.size()));
        layout_.entries.push_back(entry);
    }

private:
    DriveLayout& layout_;
    DrivePathTable table_;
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
    LayoutIndex index(layout, most);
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
