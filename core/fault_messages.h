// The user's words for what is wrong with a tree or a drive: faults grouped
// by kind, and paths named five at a time with their count.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/drive_layout.h"
#include "core/text_format.h"

namespace brinlo {

// A fault's path in `style`: a drive path ("/a/b") gets the drive prefix.
std::string StyledPath(std::string_view path, const PathStyle& style);

// A message grouped by kind, naming up to five paths of each. Empty when
// there are no faults.
std::string DescribeFaults(const std::vector<TreeFault>& faults, const PathStyle& style = {});

// A message naming up to five of the paths the drive lacks and how many
// there are.
std::string DescribeMissing(const std::vector<std::string>& paths);

// Up to five of the paths, quoted, and how many there are in all, for a
// message of the caller's own.
std::string NamedPaths(const std::vector<std::string>& paths);

}  // namespace brinlo
