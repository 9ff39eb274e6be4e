/*
 * Reads a FAT volume that starts at a byte offset on a block device. Open parses and checks the
 * boot sector first, and only then are the real layout and FAT table reader in place. Folders are
 * read from the fixed root area on volumes other than FAT32, or else from cluster chains followed
 * through the FAT table reader, and their slots become entries with full paths. Find resolves
 * paths one part at a time, walks go depth first on an explicit stack, and ReadFile streams a file
 * to a sink in pieces of about a megabyte.
 */
#include "fat/read/fat_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "core/fat_names.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/constants.h"
#include "fat/format/entry_fields.h"
#include "fat/format/entry_names.h"

namespace brinlo::fat {
namespace {

// Files are read in pieces of about this size.
constexpr std::uint64_t kReadPiece = 1024 * 1024;

std::string WithValue(std::string_view pattern, std::uint64_t value) {
    return FormatText(pattern, {{"value", std::to_string(value)}});
}

// Keeps the root from doubling its slash: "/" and "a" give "/a", while "/a" and "b" give "/a/b".
std::string ChildPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Empty parts are dropped, so "//a/b/" gives {"a", "b"}, and both "" and "/" give no parts, which
// Find takes as the root.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= path.size()) {
        // When no slash is left, `find` returns npos, which is clamped to the end so the last part
        // is taken and `from` then passes the end.
        const std::size_t to = std::min(path.find('/', from), path.size());
        if (to > from) parts.push_back(path.substr(from, to - from));
        from = to + 1;
    }
    return parts;
}

}  // namespace

FatVolume::FatVolume(const BlockDevice& device, std::uint64_t offset, const Layout& layout)
    : device_(&device), offset_(offset), layout_(layout), fat_(device, offset, layout) {}

std::expected<FatVolume, std::string> FatVolume::Open(const BlockDevice& device,
                                                      std::uint64_t offset) {
    const std::string& path = device.Name();
    const auto device_size = device.Size();
    if (!device_size) return std::unexpected(device_size.error());
    const std::uint64_t size = *device_size;
    const std::string offset_text = std::to_string(offset);
    const auto not_fat = [&](const std::string& reason) {
        return std::unexpected(FormatText(
            Tr(texts::kFatNotFat), {{"path", path}, {"offset", offset_text}, {"reason", reason}}));
    };
    // A volume needs at least its boot sector's worth of bytes after `offset`; this is also tested
    // without adding to `offset`.
    if (offset > size || size - offset < kSectorBytes)
        return not_fat(std::string(Tr(texts::kFatTooShort)));

    // Built with an empty layout only so that ReadAt can read the boot sector at the volume's
    // offset; the layout and FAT reader are replaced once it parses.
    FatVolume volume(device, offset, Layout{});
    Sector boot{};
    if (auto read = volume.ReadAt(0, boot); !read) return std::unexpected(read.error());
    auto layout = ParseFatBootSector(boot);
    if (!layout) return not_fat(layout.error());
    // Refuses a boot sector that claims more bytes than the device holds after `offset`.
    if (layout->volume_bytes > size - offset) {
        return std::unexpected(
            FormatText(Tr(texts::kFatBeyondEnd), {{"path", path},
                                                  {"offset", offset_text},
                                                  {"bytes", std::to_string(layout->volume_bytes)},
                                                  {"size", std::to_string(size)}}));
    }
    volume.layout_ = *layout;
    // The FAT reader made by the constructor saw the empty layout, so it is made again with the
    // parsed one.
    volume.fat_ = FatTableReader(device, offset, *layout);
    return volume;
}

std::expected<void, std::string> FatVolume::ReadAt(std::uint64_t at,
                                                   std::span<std::uint8_t> out) const {
    return device_->ReadAt(offset_ + at, out);
}

std::expected<std::uint64_t, std::string> FatVolume::FreeBytes() const {
    const auto free = fat_.CountFree();
    if (!free) return std::unexpected(free.error());
    return std::uint64_t{*free} * layout_.cluster_bytes;
}

// Fills `out` from the runs in order and stops once it is full, so the last run may be read only
// in part. If the runs cover less than `out`, the rest of `out` is left as it was.
std::expected<void, std::string> FatVolume::ReadRuns(const std::vector<ClusterRun>& runs,
                                                     std::span<std::uint8_t> out) const {
    for (const ClusterRun& run : runs) {
        if (out.empty()) break;
        const std::uint64_t at = layout_.ClusterOffset(run.first);
        const std::size_t bytes = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::uint64_t{run.count} * layout_.cluster_bytes, out.size()));
        if (auto read = ReadAt(at, out.first(bytes)); !read) return read;
        out = out.subspan(bytes);
    }
    return {};
}

// On FAT32 the root is a cluster chain starting at `root_cluster`. On other types, first cluster 0
// stands for the fixed root area, which ReadFolder picks by the path "/".
FatEntry FatVolume::Root() const {
    return FatEntry{.name = {},
                    .path = std::string(1, '/'),
                    .folder = true,
                    .size = 0,
                    .first_cluster = layout_.type == FatType::kFat32 ? layout_.root_cluster : 0};
}

std::expected<std::vector<FatVolume::Named>, std::string> FatVolume::ReadFolder(
    const FatEntry& folder) const {
    const auto broken = [&](std::string_view reason) {
        return std::unexpected(
            FormatText(Tr(texts::kFatFolderBroken), {{"folder", folder.path}, {"reason", reason}}));
    };
    std::vector<std::uint8_t> bytes;
    if (folder.path == "/" && layout_.type != FatType::kFat32) {
        bytes.resize(std::size_t{layout_.root_entries} * kDirEntryBytes);
        if (auto read = ReadAt(layout_.root_start, bytes); !read) {
            return std::unexpected(read.error());
        }
    } else {
        if (folder.first_cluster == 0) return broken(Tr(texts::kFatFolderNoCluster));
        // The most clusters a folder of kMaxFolderEntries slots can fill, rounded up so a partly
        // filled last cluster counts.
        const std::uint64_t most_clusters =
            (kMaxFolderEntries * kDirEntryBytes + layout_.cluster_bytes - 1) /
            layout_.cluster_bytes;
        const auto chain = fat_.Follow(folder.first_cluster, most_clusters);
        if (!chain) return broken(chain.error());
        // A chain longer than that limit is refused as too big rather than read in full.
        if (chain->length > most_clusters) return broken(Tr(texts::kFatFolderTooBig));
        bytes.resize(static_cast<std::size_t>(chain->length * layout_.cluster_bytes));
        if (auto read = ReadRuns(chain->runs, bytes); !read) return std::unexpected(read.error());
    }

    std::vector<Named> entries;
    ForEachSlotEntry(bytes, [&](const SlotEntry& found, DirEntryBytes raw) {
        // Only the slots with a name become entries.
        if (found.name.empty()) return;  // a blank name is no name
        Named named;
        named.short_name = found.short_name;
        FatEntry& entry = named.entry;
        entry.name = found.name;
        entry.path = ChildPath(folder.path, entry.name);
        const EntryFields fields = ReadEntryFields(raw, layout_.type == FatType::kFat32);
        entry.folder = fields.folder();
        // A folder's size field is not used; folders always report 0.
        entry.size = entry.folder ? 0 : fields.size;
        entry.first_cluster = fields.first_cluster;
        entries.push_back(std::move(named));
    });
    return entries;
}

// Returns nullopt when a part is missing or lies under a file, and an error only when a folder on
// the way cannot be read. Each part matches an entry's long or short name by FatCompareKey, and
// the first match in the folder wins.
std::expected<std::optional<FatEntry>, std::string> FatVolume::Find(const std::string& path) const {
    FatEntry current = Root();
    for (const std::string& part : SplitPath(path)) {
        // Tested before the next part is looked up, so "/file/x" is not found rather than an
        // error.
        if (!current.folder) return std::nullopt;
        auto entries = ReadFolder(current);
        if (!entries) return std::unexpected(entries.error());
        const std::string key = FatCompareKey(part);
        const auto found = std::find_if(entries->begin(), entries->end(), [&](const Named& n) {
            return FatCompareKey(n.entry.name) == key || FatCompareKey(n.short_name) == key;
        });
        if (found == entries->end()) return std::nullopt;
        current = std::move(found->entry);
    }
    return current;
}

std::expected<std::vector<FatEntry>, std::string> FatVolume::List(
    const std::string& folder_path) const {
    const auto folder = Find(folder_path);
    if (!folder) return std::unexpected(folder.error());
    if (!*folder)
        return std::unexpected(FormatText(Tr(texts::kFatNotFound), {{"path", folder_path}}));
    if (!(*folder)->folder) {
        return std::unexpected(FormatText(Tr(texts::kFatNotFolder), {{"path", folder_path}}));
    }
    auto entries = ReadFolder(**folder);
    if (!entries) return std::unexpected(entries.error());
    std::vector<FatEntry> out;
    out.reserve(entries->size());
    for (Named& named : *entries) out.push_back(std::move(named.entry));
    return out;
}

std::expected<std::vector<FatEntry>, std::string> FatVolume::Walk(const std::string& from) const {
    std::vector<FatEntry> out;
    auto walked = WalkEach(from, [&](const FatEntry& entry) { out.push_back(entry); });
    if (!walked) return std::unexpected(walked.error());
    return out;
}

std::expected<void, std::string> FatVolume::WalkEach(
    const std::string& from, const std::function<void(const FatEntry&)>& visit) const {
    FatEntry root = Root();
    // Both "" and "/" start at the root without a lookup.
    if (from != "/" && !from.empty()) {
        auto found = Find(from);
        if (!found) return std::unexpected(found.error());
        if (!*found) return std::unexpected(FormatText(Tr(texts::kFatNotFound), {{"path", from}}));
        if (!(*found)->folder)
            return std::unexpected(FormatText(Tr(texts::kFatNotFolder), {{"path", from}}));
        root = std::move(**found);
    }
    return WalkFrom(root, [&](const FatEntry& entry) {
        // The visitor here always returns true, so every folder below `from` is entered.
        visit(entry);
        return true;
    });
}

// Here `visit` decides: returning false for a folder keeps the walk out of it, while its siblings
// are still visited.
std::expected<void, std::string> FatVolume::WalkInto(
    const std::function<bool(const FatEntry&)>& visit) const {
    return WalkFrom(Root(), visit);
}

std::expected<void, std::string> FatVolume::WalkFrom(
    const FatEntry& root, const std::function<bool(const FatEntry&)>& visit) const {
    // A stack instead of recursion: a broken volume may nest folders deeper
    // than the call stack would take.
    struct Level {
        std::vector<Named> entries;
        std::size_t next = 0;
    };
    auto top = ReadFolder(root);
    if (!top) return std::unexpected(top.error());
    std::vector<Level> stack;
    stack.push_back({std::move(*top)});
    // Holds the root's first cluster from the start, which is 0 for a fixed root area, so an entry
    // pointing back at the root is caught too.
    std::unordered_set<std::uint32_t> seen{root.first_cluster};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.entries.size()) {
            stack.pop_back();
            continue;
        }
        // The entry is moved out before `stack.push_back`, because pushing may move the vector's
        // elements and leave `level` dangling.
        const FatEntry entry = std::move(level.entries[level.next++].entry);
        // Files are visited but never entered, and a folder whose visit returned false is skipped
        // the same way.
        if (!visit(entry) || !entry.folder) continue;
        // Each folder has one entry pointing at it; a second one is a cycle.
        if (!seen.insert(entry.first_cluster).second) {
            return std::unexpected(
                FormatText(Tr(texts::kFatFolderBroken),
                           {{"folder", entry.path}, {"reason", Tr(texts::kFatFolderCycle)}}));
        }
        auto inner = ReadFolder(entry);
        if (!inner) return std::unexpected(inner.error());
        stack.push_back({std::move(*inner)});
    }
    return {};
}

std::expected<void, std::string> FatVolume::ReadFile(
    const FatEntry& file, const std::function<void(std::span<const std::uint8_t>)>& sink) const {
    if (file.folder)
        return std::unexpected(FormatText(Tr(texts::kFatNotFile), {{"path", file.path}}));
    // An empty file is done at once, and its first cluster is never followed.
    if (file.size == 0) return {};
    const auto broken = [&](const std::string& reason) {
        return std::unexpected(
            FormatText(Tr(texts::kFatFileBroken), {{"file", file.path}, {"reason", reason}}));
    };
    // Clusters the size needs, rounded up: 5000 bytes with 4096-byte clusters needs 2.
    const std::uint64_t needed = (file.size + layout_.cluster_bytes - 1) / layout_.cluster_bytes;
    const auto chain = fat_.Follow(file.first_cluster, needed);
    if (!chain) return broken(chain.error());
    // A chain that is too short is an error, and the message gives the bytes it does hold. A
    // longer chain is accepted, and its extra clusters go unread because `left` reaches 0 first.
    if (chain->length < needed) {
        return broken(WithValue(Tr(texts::kFatChainShort), chain->length * layout_.cluster_bytes));
    }

    // Clusters per piece, at least one: 4096-byte clusters give 256 per piece, and a cluster over
    // a megabyte gives 1.
    const std::uint64_t piece_clusters =
        std::max<std::uint64_t>(1, kReadPiece / layout_.cluster_bytes);
    // Never larger than the file needs, so a small file gets a small buffer.
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min(needed, piece_clusters) * layout_.cluster_bytes));
    std::uint64_t left = file.size;
    for (const ClusterRun& run : chain->runs) {
        std::uint32_t cluster = run.first;
        std::uint64_t count = run.count;
        while (count > 0 && left > 0) {
            const std::uint64_t take = std::min(count, piece_clusters);
            // The last piece is cut to the bytes left, so the sink gets exactly `file.size` bytes
            // in all.
            const std::uint64_t bytes = std::min(take * layout_.cluster_bytes, left);
            const auto piece = std::span(buffer).first(static_cast<std::size_t>(bytes));
            if (auto read = ReadRuns({{cluster, static_cast<std::uint32_t>(take)}}, piece); !read) {
                return read;
            }
            sink(piece);
            left -= bytes;
            // Clusters within a run are consecutive, so the next piece starts `take` clusters
            // further on.
            cluster += static_cast<std::uint32_t>(take);
            count -= take;
        }
    }
    return {};
}

// Reads the first sector of the volume again as raw bytes, without parsing it.
std::expected<Sector, std::string> FatVolume::BootSector() const {
    Sector sector{};
    if (auto read = ReadAt(0, sector); !read) return std::unexpected(read.error());
    return sector;
}

}  // namespace brinlo::fat
