// The source tree on the local disk: whether it holds what the plan copies,
// and what its folders contain, in the order mtools will walk them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brinlo::linux_port {

// The parts every run needs, relative to the source folder.
std::vector<std::string> MissingSourceParts(const std::filesystem::path& source);

struct TreeEntry {
    std::string name;      // the last part of the path
    std::string relative;  // '/'-separated, from the scanned folder
    std::uint64_t size = 0;
    bool is_folder = false;
};

struct FolderScan {
    // Directory order, depth first, each folder before its contents: the
    // order in which `mcopy -s` copies and names them.
    std::vector<TreeEntry> entries;
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    std::vector<std::string> top_level;  // the folder's own entries, in order
};

// Throws std::filesystem::filesystem_error when a folder cannot be read.
FolderScan ScanFolder(const std::filesystem::path& folder);

// Bytes a file of `size` takes on a FAT drive with `cluster` byte clusters.
std::uint64_t ClusterRounded(std::uint64_t size, std::uint32_t cluster);

// Bytes of directory space a FAT folder holding `names` needs, counting a
// long-name record for every name, as mtools may write one for each.
std::uint64_t FolderBytes(const std::vector<std::string>& names, std::uint32_t cluster);

// Everything the scanned folder takes when copied into a new folder.
std::uint64_t SpaceNeeded(const FolderScan& scan, std::uint32_t cluster);

}  // namespace brinlo::linux_port
