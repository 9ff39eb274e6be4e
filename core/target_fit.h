// How a planned layout fits the target: the clusters it takes, whether
// they are free, whether what the target holds stands in the way, and
// whether a step left what it should.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drive_layout.h"

namespace brinlo {

// Clusters the layout takes on a fresh drive: every file rounded up (an
// empty one takes none) and every folder's directory, "." and ".."
// included; the root's directory as a folder without those two.
std::uint64_t ClustersNeeded(const DriveLayout& layout, std::uint32_t cluster_bytes);

// Refuses when the layout needs more clusters than the target has free,
// naming both figures.
std::expected<void, std::string> CheckSpace(const DriveLayout& layout, std::uint32_t cluster_bytes,
                                            std::uint64_t free_bytes, std::string_view target);

enum class EntryKind { kNone, kFile, kFolder };

// Entries whose drive path the target already holds as the other kind: a
// file where a folder goes, or a folder where a file goes. Reported as
// clashes on the drive path, with no `other`.
std::vector<TreeFault> KindConflicts(
    const DriveLayout& layout,
    const std::function<EntryKind(const std::string& drive_path)>& on_target);

struct FoundEntry {
    bool folder;
    std::uint64_t size;
};

// Drive paths, in layout order, of the copied files and folders the target
// lacks, holds as the other kind, or holds at another size. The tools' own
// files are theirs to check.
std::vector<std::string> MissingOrShort(
    const DriveLayout& layout,
    const std::function<std::optional<FoundEntry>(const std::string& drive_path)>& on_target);

}  // namespace brinlo
