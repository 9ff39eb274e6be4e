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
        : text_(layout.text), root_(layout.source_root), table_(Files(layout)) {
        items_.reserve(Files(layout));
        for (const DriveEntry& entry : layout.entries) {
            if (entry.folder || entry.source_tail.empty()) continue;
            table_.Add(entry.drive_path, static_cast<std::uint32_t>(items_.size()));
            items_.push_back({entry.drive_path, entry.source_tail, entry.identity, entry.size});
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
        std::optional<std::uint32_t> found;
        table_.ForEach(key, [&](std::uint32_t number) {
            if (found && number < *found) return;
            if (DrivePathKey(items_[number].drive_path) == key) found = number;
        });
        if (!found) return std::nullopt;
        const Item& item = items_[*found];
        return Found{root_ / std::filesystem::path(item.source), item.seen, item.size};
    }

private:
    struct Item {
        std::string_view drive_path;
        SourceText source;
        SourceIdentity seen;
        std::uint64_t size;
    };

    static std::size_t Files(const DriveLayout& layout) {
        return static_cast<std::size_t>(std::ranges::count_if(
            layout.entries,
            [](const DriveEntry& entry) { return !entry.folder && !entry.source_tail.empty(); }));
    }

    std::shared_ptr<const PathArena> text_;
    std::filesystem::path root_;
    std::vector<Item> items_;
    DrivePathTable table_;
};

}  // namespace

DrivePathTable::DrivePathTable(std::size_t expected) {
    std::size_t size = 16;
    while (size < expected * 2) size *= 2;
    slots_.assign(size, {0, 0});
}

void DrivePathTable::Add(std::string_view drive_path, std::uint32_t number) {
    if ((count_ + 1) * 2 > slots_.size()) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> old(slots_.size() * 2, {0, 0});
        old.swap(slots_);
        for (const auto& [tag, taken] : old) {
            if (taken != 0) Put(tag, taken - 1);
        }
    }
    Put(Tag(Hash(drive_path)), number);
    ++count_;
}

void DrivePathTable::Put(std::uint32_t tag, std::uint32_t number) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = tag & mask;
    while (slots_[slot].second != 0) slot = (slot + 1) & mask;
    slots_[slot] = {tag, number + 1};
}

// The hash of DrivePathKey(drive_path), the folder's part of the key kept
// for the entries after it in the same folder.
std::size_t DrivePathTable::Hash(std::string_view drive_path) {
    const std::size_t slash = drive_path.rfind('/');
    const std::string_view parent = drive_path.substr(0, slash == drive_path.npos ? 0 : slash);
    const std::string_view name = drive_path.substr(slash == drive_path.npos ? 0 : slash + 1);
    if (name.empty()) {
        folder_known_ = false;
        return std::hash<std::string>{}(DrivePathKey(drive_path));
    }
    if (!folder_known_ || parent != folder_) {
        key_.clear();
        AppendDrivePathKey(key_, parent);
        // The root's key is "/" alone, which its entries' keys do not repeat.
        if (key_ == "/") key_.clear();
        folder_.assign(parent);
        folder_size_ = key_.size();
        folder_known_ = true;
    }
    key_.resize(folder_size_);
    key_.push_back('/');
    AppendFatCompareKey(key_, name);
    return std::hash<std::string_view>{}(key_);
}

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

std::string SourceShown(const DriveLayout& layout, std::string_view drive_path, char separator) {
    const std::string key = DrivePathKey(drive_path);
    std::string shown(drive_path);
    // Of equal keys the later entry wins, as the reader takes it.
    for (const DriveEntry& entry : layout.entries) {
        if (entry.folder || entry.source_tail.empty() || DrivePathKey(entry.drive_path) != key) {
            continue;
        }
        const std::u8string source = std::filesystem::path(entry.source_tail).generic_u8string();
        shown.assign(source.begin(), source.end());
        std::replace(shown.begin(), shown.end(), '/', separator);
    }
    return shown;
}

namespace {

// The layout spells every drive path from a step's target, so a step's
// share is found by plain comparison; no per-entry folding is needed.
template <typename Keep>
void ForEachInStep(const DriveLayout& layout, const Step& step, const Keep& keep) {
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
}

bool IsSourceFile(const DriveEntry& entry) { return !entry.folder && !entry.source_tail.empty(); }

}  // namespace

DriveLayout StepLayout(const DriveLayout& layout, const Step& step) {
    DriveLayout part;
    part.source_root = layout.source_root;
    part.text = layout.text;
    // Counted first, then copied: a share of a million entries is not
    // grown to twice its room.
    std::size_t count = 0;
    ForEachInStep(layout, step, [&](const DriveEntry&) { ++count; });
    part.entries.reserve(count);
    ForEachInStep(layout, step, [&](const DriveEntry& entry) { part.entries.push_back(entry); });
    for (const DriveEntry& entry : part.entries) {
        if (!IsSourceFile(entry)) continue;
        ++part.files;
        part.bytes += entry.size;
    }
    return part;
}

std::uint64_t StepFileCount(const DriveLayout& layout, const Step& step) {
    std::uint64_t files = 0;
    ForEachInStep(layout, step, [&](const DriveEntry& entry) { files += IsSourceFile(entry); });
    return files;
}

}  // namespace brinlo
