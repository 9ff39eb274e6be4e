// The user's words for what is wrong with a tree or a drive: faults grouped
// by kind, and paths named five at a time with their count.
#pragma once

#include <string>
#include <vector>

#include "core/drive_layout.h"

namespace brinlo {

// A message grouped by kind, naming up to five paths of each. Empty when
// there are no faults.
std::string DescribeFaults(const std::vector<TreeFault>& faults);

// A message naming up to five of the paths the drive lacks and how many
// there are.
std::string DescribeMissing(const std::vector<std::string>& paths);

// Up to five of the paths, quoted, and how many there are in all, for a
// message of the caller's own.
std::string NamedPaths(const std::vector<std::string>& paths);

}  // namespace brinlo
