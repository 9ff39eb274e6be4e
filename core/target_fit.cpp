/*
 * Measures a planned drive layout against a target, and reads the target back after a step.
 * ClustersNeeded counts each file's data and each folder's directory records in whole clusters,
 * and CheckSpace turns that count back into bytes, compares it with the free space and builds the
 * translated refusal. KindConflicts and MissingOrShort both walk the layout's entries in order and
 * ask a caller-supplied lookup what the target holds at each drive path: the first finds
 * file/folder clashes, the second finds entries that are absent or differ.
 */
#include "core/target_fit.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/byte_units.h"
#include "core/fat_names.h"
#include "core/text_format.h"
#include "core/texts.h"
#include "core/translation.h"

namespace brinlo {
namespace {

// Bytes in one FAT directory record; a folder's directory takes its record count times this,
// rounded up to whole clusters.
constexpr std::uint64_t kRecordBytes = 32;

// Everything before the last slash, or an empty view without one, so "/ISOLINUX/menu.c32" gives
// "/ISOLINUX" and "/ISOLINUX" gives "", the root's key.
std::string_view ParentPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

}  // namespace

std::uint64_t ClustersNeeded(const DriveLayout& layout, std::uint32_t cluster_bytes) {
    // A cluster size of zero is treated as one byte so the rounding below never divides by zero.
    const std::uint64_t cluster = std::max<std::uint64_t>(cluster_bytes, 1);
    const auto clusters = [cluster](std::uint64_t bytes) {
        // Ceiling division: with 4096-byte clusters, 5000 bytes give (5000 + 4095) / 4096 = 2
        // clusters, and 0 bytes give 0.
        return (bytes + cluster - 1) / cluster;
    };
    // Directory records per folder, by drive path; the root is "".
    // Views of the layout's own text, which outlives the count.
    std::unordered_map<std::string_view, std::uint64_t> records{{"", 0}};
    std::uint64_t total = 0;
    for (const DriveEntry& entry : layout.entries) {
        if (entry.folder) {
            records[entry.drive_path] += 2;  // "." and ".."
        } else {
            total += clusters(entry.size);
        }
        // When there is no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is
        // the name.
        const std::string_view name = entry.drive_path.substr(entry.drive_path.rfind('/') + 1);
        // The parent is charged the records this name takes, keyed by the same text a folder entry
        // uses for its own count.
        records[ParentPart(entry.drive_path)] += DirectoryEntriesFor(name);
    }
    // Each folder is rounded up on its own: three records are 96 bytes, yet take a whole 4096-byte
    // cluster.
    for (const auto& [path, count] : records) total += clusters(count * kRecordBytes);
    return total;
}

std::expected<void, std::string> CheckSpace(const DriveLayout& layout, std::uint32_t cluster_bytes,
                                            std::uint64_t free_bytes, std::string_view target) {
    // Back to bytes in whole clusters, so the comparison and the message both use the rounded
    // figure.
    const std::uint64_t needed = ClustersNeeded(layout, cluster_bytes) * cluster_bytes;
    if (needed <= free_bytes) return {};
    return std::unexpected(FormatText(
        Tr(texts::kNoSpace),
        {{"target", target}, {"needed", FormatBytes(needed)}, {"free", FormatBytes(free_bytes)}}));
}

std::vector<TreeFault> KindConflicts(
    const DriveLayout& layout,
    const std::function<EntryKind(const std::string& drive_path)>& on_target) {
    std::vector<TreeFault> conflicts;
    std::string path;  // reused: a tree of many files costs no allocation per path
    for (const DriveEntry& entry : layout.entries) {
        path.assign(entry.drive_path);
        const EntryKind there = on_target(path);
        // Only the opposite kind clashes; kNone or the same kind lets the entry pass.
        if (there == (entry.folder ? EntryKind::kFile : EntryKind::kFolder)) {
            conflicts.push_back({TreeFaultKind::kClash, path, {}, NameFault::kNone});
        }
    }
    return conflicts;
}

std::vector<std::string> MissingOrShort(
    const DriveLayout& layout,
    const std::function<std::optional<FoundEntry>(const std::string& drive_path)>& on_target) {
    std::vector<std::string> missing;
    for (const DriveEntry& entry : layout.entries) {
        if (!entry.folder && entry.source_tail.empty()) continue;  // the tools' own file
        std::string path(entry.drive_path);
        const std::optional<FoundEntry> found = on_target(path);
        // A folder matches by kind alone; a file must also have exactly the planned size, so a
        // truncated copy is reported.
        const bool as_expected =
            found && found->folder == entry.folder && (entry.folder || found->size == entry.size);
        if (!as_expected) missing.push_back(std::move(path));
    }
    return missing;
}

}  // namespace brinlo
