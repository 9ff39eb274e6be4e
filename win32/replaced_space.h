// The room a run gets back from what it replaces. Running again onto a
// drive that holds the previous copy overwrites those files and reuses
// those folders, so their clusters count as free. Pure arithmetic over what
// the caller reads, so it is tested on any host.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/drive_layout.h"
#include "core/target_fit.h"

namespace brinlo::win32 {

// Bytes, in whole clusters, held now by the files at the layout's file
// paths (the tools' files included) and by the folders at its folder
// paths, one cluster each, as every FAT folder has at least one; and one
// for the root, which ClustersNeeded counts though it is always there.
// An entry of the other kind frees nothing.
std::uint64_t ReplacedBytes(
    const DriveLayout& layout, std::uint32_t cluster_bytes,
    const std::function<std::optional<FoundEntry>(const std::string& drive_path)>& on_drive);

}  // namespace brinlo::win32
