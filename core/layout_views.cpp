#include "core/layout_views.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "core/fat_names.h"
#include "core/host_file.h"

namespace brinlo {
namespace {

std::string Folder(std::string target) {
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    return target;
}

// Where a file step's file lands: a target ending in '/' keeps the name.
std::string FileDestination(const Step& step) {
    if (!step.target.ends_with('/')) return step.target;
    const std::size_t slash = step.source.rfind('/');
    return step.target + step.source.substr(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

namespace {

void AppendDrivePathKey(std::string& key, std::string_view drive_path) {
    const std::size_t begin = key.size();
    std::size_t start = 0;
    while (start < drive_path.size()) {
        const std::size_t end = std::min(drive_path.find('/', start), drive_path.size());
        if (end > start) {
            key.push_back('/');
            AppendFatCompareKey(key, drive_path.substr(start, end - start));
        }
        start = end + 1;
    }
    if (key.size() == begin) key.push_back('/');
}

// The layout's files by drive path key: the reader is asked for a handful
// of files, so it should not cost a string per file of the tree. Views of
// the layout's text, which it shares, so that it may outlive the layout.
class SourceIndex {
public:
    explicit SourceIndex(const DriveLayout& layout)
        : text_(layout.text), root_(layout.source_root) {
        std::size_t files = 0;
        for (const DriveEntry& entry : layout.entries) {
            if (!entry.folder && !entry.source_tail.empty()) ++files;
        }
        items_.reserve(files);
        std::size_t slots = 16;
        while (slots < files * 2) slots *= 2;
        slots_.assign(slots, 0);
        // Entries come folder by folder: a folder's key is folded once,
        // and each file adds its own name's.
        std::string key;
        std::string_view folder;
        std::size_t folder_key = 0;
        bool first = true;
        for (const DriveEntry& entry : layout.entries) {
            if (entry.folder || entry.source_tail.empty()) continue;
            const std::string_view path = entry.drive_path;
            const std::size_t slash = path.rfind('/');
            const std::string_view parent = path.substr(0, slash == path.npos ? 0 : slash);
            const std::string_view name = path.substr(slash == path.npos ? 0 : slash + 1);
            if (name.empty()) {
                key = DrivePathKey(path);
                first = true;
            } else {
                if (first || parent != folder) {
                    key.clear();
                    AppendDrivePathKey(key, parent);
                    // The root's key is "/" alone, which its files' keys do not repeat.
                    if (key == "/") key.clear();
                    folder = parent;
                    folder_key = key.size();
                    first = false;
                }
                key.resize(folder_key);
                key.push_back('/');
                AppendFatCompareKey(key, name);
            }
            Insert({std::hash<std::string_view>{}(key), entry.drive_path, entry.source_tail,
                    entry.identity, entry.size});
        }
    }

    struct Found {
        std::filesystem::path source;
        SourceIdentity seen;
        std::uint64_t size;
    };
    // Of equal keys the later entry wins, as it did in a map filled in order.
    std::optional<Found> Find(std::string_view drive_path) const {
        const std::string key = DrivePathKey(drive_path);
        const std::size_t hash = std::hash<std::string_view>{}(key);
        const std::size_t mask = slots_.size() - 1;
        const Item* found = nullptr;
        for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
            const Item& item = items_[slots_[slot] - 1];
            if (item.hash != hash || (found != nullptr && &item < found)) continue;
            if (DrivePathKey(item.drive_path) == key) found = &item;
        }
        if (found == nullptr) return std::nullopt;
        return Found{root_ / std::filesystem::path(found->source), found->seen, found->size};
    }

private:
    struct Item {
        std::size_t hash;
        std::string_view drive_path;
        SourceText source;
        SourceIdentity seen;
        std::uint64_t size;
    };

    void Insert(const Item& item) {
        items_.push_back(item);
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = item.hash & mask;
        while (slots_[slot] != 0) slot = (slot + 1) & mask;
        slots_[slot] = static_cast<std::uint32_t>(items_.size());
    }

    std::shared_ptr<const PathArena> text_;
    std::filesystem::path root_;
    std::vector<Item> items_;
    std::vector<std::uint32_t> slots_;  // open-addressed: item numbers + 1, 0 for none
};

}  // namespace

std::string DrivePathKey(std::string_view drive_path) {
    std::string key;
    key.reserve(drive_path.size() + 1);
    AppendDrivePathKey(key, drive_path);
    return key;
}

DriveReader LayoutReader(const DriveLayout& layout) {
    auto sources = std::make_shared<const SourceIndex>(layout);
    return [sources](const std::string& drive_path) -> std::optional<std::string> {
        const auto found = sources->Find(drive_path);
        if (!found) return std::nullopt;
        return ReadHostFile(found->source);
    };
}

DriveReader LayoutReader(const DriveLayout& layout, SourceFileRead read,
                         std::shared_ptr<std::string> failure) {
    auto sources = std::make_shared<const SourceIndex>(layout);
    return [sources, read = std::move(read), failure = std::move(failure)](
               const std::string& drive_path) -> std::optional<std::string> {
        const auto found = sources->Find(drive_path);
        if (!found) return std::nullopt;
        auto bytes = read(found->source, found->seen, found->size);
        if (bytes) return std::move(*bytes);
        if (failure->empty()) *failure = std::move(bytes.error());
        return std::nullopt;
    };
}

// The layout spells every drive path from a step's target, so a step's
// share is found by plain comparison; no per-entry folding is needed.
DriveLayout StepLayout(const DriveLayout& layout, const Step& step) {
    DriveLayout part;
    part.source_root = layout.source_root;
    part.text = layout.text;
    const auto select = [&](const auto& keep) {
        if (step.kind == StepKind::kCopyFile) {
            const std::string destination = FileDestination(step);
            for (const DriveEntry& entry : layout.entries) {
                if (!entry.folder && entry.drive_path == destination) keep(entry);
            }
        } else if (step.kind == StepKind::kCopyFolder) {
            const std::string folder = Folder(step.target);
            const auto below = [](std::string_view path, std::string_view above) {
                return path.size() > above.size() && path.starts_with(above) &&
                       path[above.size()] == '/';
            };
            for (const DriveEntry& entry : layout.entries) {
                const std::string_view path = entry.drive_path;
                const bool inside = below(path, folder);
                const bool on_the_way = entry.folder && (folder == path || below(folder, path));
                if (inside || on_the_way) keep(entry);
            }
        }
    };
    // Counted first, then copied: a share of a million entries is not
    // grown to twice its room.
    std::size_t count = 0;
    select([&](const DriveEntry&) { ++count; });
    part.entries.reserve(count);
    select([&](const DriveEntry& entry) { part.entries.push_back(entry); });
    for (const DriveEntry& entry : part.entries) {
        if (entry.folder || entry.source_tail.empty()) continue;
        ++part.files;
        part.bytes += entry.size;
    }
    return part;
}

}  // namespace brinlo
