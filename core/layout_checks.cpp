/*
 * Builds the user's messages for a layout's tree faults and for paths a drive lacks, counts the
 * clusters a layout needs on a fresh drive, and compares a layout with what a target holds through
 * look-ups the caller supplies. Fault messages take their groups in kFaultGroups order, render at
 * most five items per group through FaultItem and Printable, and end each group with its total
 * through ListOf. ClustersNeeded counts file clusters and per-folder directory records in one
 * pass, then rounds each directory to whole clusters.
 */
#include "core/layout_checks.h"

#include "core/translation.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

#include "core/text_format.h"
#include "core/texts.h"
#include "core/utf8.h"

namespace brinlo {
namespace {

// At most this many items are named per group or list; the rest show only in the count.
constexpr std::size_t kNamedPerGroup = 5;
// A FAT directory record is 32 bytes; a directory takes its record count times this, rounded up to
// clusters.
constexpr std::uint64_t kRecordBytes = 32;

// A path as the user may read it: control characters and bytes that are
// not UTF-8 are shown as \xNN instead of garbling the message.
std::string Printable(std::string_view path) {
    std::string out;
    for (std::size_t pos = 0; pos < path.size();) {
        const Utf8Char c = DecodeUtf8(path, pos);
        // Valid characters from U+0020 up, except DEL, keep their own bytes; a tab (0x09) is
        // escaped instead.
        if (c.valid && c.code >= 0x20 && c.code != 0x7F) {
            out.append(path.substr(pos, c.length));
        } else {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            // The byte at pos is written as hex, high nibble first: a stray 0xC3 shows as \xC3.
            const auto byte = static_cast<unsigned char>(path[pos]);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
        pos += c.length;
    }
    return out;
}

// Up to five items and the count of all.
std::string ListOf(const std::vector<std::string>& items, std::size_t count) {
    std::string joined;
    // `count` may exceed items.size(), because callers pass only the items they named.
    for (std::size_t i = 0; i < items.size() && i < kNamedPerGroup; ++i) {
        if (i > 0) joined += Tr(texts::kItemSeparator);
        joined += items[i];
    }
    const std::string total = std::to_string(count);
    // The count picks the wording: 7 uses the some-items text, 5 or fewer the all-items text.
    return FormatText(count > kNamedPerGroup ? Tr(texts::kSomeItems) : Tr(texts::kAllItems),
                      {{"items", joined}, {"count", total}});
}

std::string_view NameReason(NameFault fault) {
    switch (fault) {
        case NameFault::kNone:
            break;
        case NameFault::kEmpty:
            return Tr(texts::kNameEmpty);
        case NameFault::kNotUtf8:
            return Tr(texts::kNameNotUtf8);
        case NameFault::kForbiddenCharacter:
            return Tr(texts::kNameForbiddenCharacter);
        case NameFault::kReservedDevice:
            return Tr(texts::kNameReservedDevice);
        case NameFault::kTrailingDotOrBlank:
            return Tr(texts::kNameTrailingDotOrBlank);
        case NameFault::kTooLong:
            return Tr(texts::kNameTooLong);
    }
    // kNone gives no reason and yields an empty view.
    return {};
}

std::string FaultItem(const TreeFault& fault) {
    const std::string path = Printable(fault.path);
    switch (fault.kind) {
        case TreeFaultKind::kBadName:
            return FormatText(Tr(texts::kBadNameItem),
                              {{"path", path}, {"reason", NameReason(fault.name_fault)}});
        case TreeFaultKind::kClash:
            // A clash without `other` is one against the drive's own contents, as KindConflicts
            // reports it, so it gets its own wording.
            if (fault.other.empty())
                return FormatText(Tr(texts::kClashOnDriveItem), {{"path", path}});
            return FormatText(Tr(texts::kClashItem),
                              {{"path", path}, {"other", Printable(fault.other)}});
        default:
            return FormatText(Tr(texts::kPathItem), {{"path", path}});
    }
}

struct FaultGroup {
    TreeFaultKind kind;
    std::string_view text;
};

// This order is the order of groups in the message; a kind not listed here never appears.
constexpr std::array kFaultGroups{
    FaultGroup{TreeFaultKind::kMissingPart, texts::kFaultMissingPart},
    FaultGroup{TreeFaultKind::kBadName, texts::kFaultBadName},
    FaultGroup{TreeFaultKind::kClash, texts::kFaultClash},
    FaultGroup{TreeFaultKind::kTooLarge, texts::kFaultTooLarge},
    FaultGroup{TreeFaultKind::kPathTooLong, texts::kFaultPathTooLong},
    FaultGroup{TreeFaultKind::kNotFileOrFolder, texts::kFaultNotFileOrFolder},
    FaultGroup{TreeFaultKind::kUnreadable, texts::kFaultUnreadable},
};

// "/a/b" gives "/a", while "/a" and a path without a slash give "", the root's key.
std::string ParentPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string{} : std::string(path.substr(0, slash));
}

}  // namespace

std::string DescribeFaults(const std::vector<TreeFault>& faults) {
    std::string message;
    for (const FaultGroup& group : kFaultGroups) {
        std::vector<std::string> items;
        std::size_t count = 0;
        for (const TreeFault& fault : faults) {
            if (fault.kind != group.kind) continue;
            // Every fault of the kind is counted but only the first five are formatted: eight
            // clashes give five items and a count of 8.
            if (++count <= kNamedPerGroup) items.push_back(FaultItem(fault));
        }
        if (count == 0) continue;
        message += '\n';
        message += FormatText(Tr(group.text), {{"list", ListOf(items, count)}});
    }
    // With no faults in any listed kind, the intro is dropped as well.
    if (message.empty()) return {};
    return std::string(Tr(texts::kFaultsIntro)) + message;
}

std::uint64_t ClustersNeeded(const DriveLayout& layout, std::uint32_t cluster_bytes) {
    // A cluster size of 0 is taken as 1, so the rounding never divides by zero.
    const std::uint64_t cluster = std::max<std::uint64_t>(cluster_bytes, 1);
    const auto clusters = [cluster](std::uint64_t bytes) {
        // Rounds up: at 4096 bytes, 1 byte takes 1 cluster, 4097 take 2, and 0 take 0.
        return (bytes + cluster - 1) / cluster;
    };
    // Directory records per folder, by drive path; the root is "".
    std::unordered_map<std::string, std::uint64_t> records{{"", 0}};
    std::uint64_t total = 0;
    for (const DriveEntry& entry : layout.entries) {
        if (entry.folder) {
            // This also creates the folder's own directory, so an empty folder still counts its
            // two records.
            records[entry.drive_path] += 2;  // "." and ".."
        } else {
            total += clusters(entry.size);
        }
        // rfind yields npos for a path without a slash, and npos + 1 wraps to 0, so such a path is
        // taken whole as the name.
        const std::string_view name =
            std::string_view(entry.drive_path).substr(entry.drive_path.rfind('/') + 1);
        // Each entry adds the records its name takes to its parent's directory.
        records[ParentPart(entry.drive_path)] += DirectoryEntriesFor(name);
    }
    // Each directory is rounded on its own: 130 records are 4160 bytes, which take 2 clusters of
    // 4096.
    for (const auto& [path, count] : records) total += clusters(count * kRecordBytes);
    return total;
}

std::vector<TreeFault> KindConflicts(
    const DriveLayout& layout,
    const std::function<EntryKind(const std::string& drive_path)>& on_target) {
    std::vector<TreeFault> conflicts;
    for (const DriveEntry& entry : layout.entries) {
        const EntryKind there = on_target(entry.drive_path);
        // A folder entry conflicts only with a file there, and a file entry only with a folder;
        // kNone and the same kind pass.
        if (there == (entry.folder ? EntryKind::kFile : EntryKind::kFolder)) {
            conflicts.push_back({TreeFaultKind::kClash, entry.drive_path, {}, NameFault::kNone});
        }
    }
    return conflicts;
}

std::vector<std::string> MissingOrShort(
    const DriveLayout& layout,
    const std::function<std::optional<FoundEntry>(const std::string& drive_path)>& on_target) {
    std::vector<std::string> missing;
    for (const DriveEntry& entry : layout.entries) {
        if (!entry.folder && entry.source.empty()) continue;  // the tools' own file
        const std::optional<FoundEntry> found = on_target(entry.drive_path);
        // A folder matches on kind alone, while a file must also match in size, so a 10-byte file
        // found at 8 bytes is listed.
        const bool as_expected =
            found && found->folder == entry.folder && (entry.folder || found->size == entry.size);
        if (!as_expected) missing.push_back(entry.drive_path);
    }
    return missing;
}

std::string NamedPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < paths.size() && i < kNamedPerGroup; ++i) {
        items.push_back(FormatText(Tr(texts::kPathItem), {{"path", Printable(paths[i])}}));
    }
    // The count is every path, even when only five are named.
    return ListOf(items, paths.size());
}

std::string DescribeMissing(const std::vector<std::string>& paths) {
    // No paths gives an empty message, not an empty list.
    if (paths.empty()) return {};
    return FormatText(Tr(texts::kMissingOnDrive), {{"list", NamedPaths(paths)}});
}

}  // namespace brinlo
