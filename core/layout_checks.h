// Judgements over a planned drive layout: the user's message for its
// faults, the space it needs, and how it fits what the drive already holds
// or holds once the steps are done.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/drive_layout.h"

namespace brinlo {

// A Chinese message grouped by kind, naming up to five paths of each.
// Empty when there are no faults.
std::string DescribeFaults(const std::vector<TreeFault>& faults);

// Clusters the layout takes on a fresh drive: every file rounded up (an
// empty one takes none) and every folder's directory, "." and ".."
// included; the root's directory as a folder without those two.
std::uint64_t ClustersNeeded(const DriveLayout& layout, std::uint32_t cluster_bytes);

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

// A Chinese message naming up to five of the paths and how many there are.
std::string DescribeMissing(const std::vector<std::string>& paths);

// Up to five of the paths, quoted, and how many there are in all, for a
// message of the caller's own.
std::string NamedPaths(const std::vector<std::string>& paths);

}  // namespace brinlo
