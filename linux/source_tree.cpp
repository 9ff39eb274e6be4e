/*
 * Walks a local source folder into a flat list of entries, checks that the parts the build plan
 * requires exist, and estimates the FAT space a copy of the folder takes. ScanFolder fills a
 * FolderScan, and SpaceNeeded later groups that scan by parent folder. Each file is rounded up to
 * whole clusters, and each folder is charged for its directory records, long-name records
 * included.
 */
#include "linux/source_tree.h"

#include <map>

#include "core/build_plan.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

void Walk(const fs::path& folder, const std::string& prefix, FolderScan& scan, bool top) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        TreeEntry item;
        item.name = entry.path().filename().string();
        item.relative = prefix.empty() ? item.name : prefix + "/" + item.name;
        item.is_folder = entry.is_directory();
        if (top) scan.top_level.push_back(item.name);
        if (item.is_folder) {
            // A folder is pushed before the recursion into it, so it comes before its contents.
            // Only files add to the byte and file counts.
            scan.entries.push_back(item);
            Walk(entry.path(), item.relative, scan, false);
        } else {
            item.size = entry.file_size();
            scan.bytes += item.size;
            ++scan.files;
            scan.entries.push_back(std::move(item));
        }
    }
}

// UTF-16 code units, which is what a long-name record holds 13 of.
std::size_t Utf16Length(const std::string& utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes are skipped. A lead byte of 0xF0 or above starts a four-byte
        // sequence, which takes a surrogate pair, so "é" counts 1 and a four-byte character counts
        // 2.
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string ParentOf(const std::string& relative) {
    const auto slash = relative.rfind('/');
    return slash == std::string::npos ? std::string{} : relative.substr(0, slash);
}

}  // namespace

std::vector<std::string> MissingSourceParts(const fs::path& source) {
    std::vector<std::string> missing;
    for (const SourcePart& part : RequiredSourceParts()) {
        const fs::path path = source / part.path;
        if (part.folder ? !fs::is_directory(path) : !fs::is_regular_file(path)) {
            missing.push_back(part.path);
        }
    }
    return missing;
}

FolderScan ScanFolder(const fs::path& folder) {
    FolderScan scan;
    Walk(folder, "", scan, true);
    return scan;
}

std::uint64_t ClusterRounded(std::uint64_t size, std::uint32_t cluster) {
    // Example: size 5000 with 4096-byte clusters gives 8192, and size 0 gives 0.
    return (size + cluster - 1) / cluster * cluster;
}

std::uint64_t FolderBytes(const std::vector<std::string>& names, std::uint32_t cluster) {
    std::uint64_t records = 2;  // "." and ".."
    // Each name takes one short record plus one long-name record per 13 units, so a 20-unit name
    // takes 1 + 2 = 3 records, or 96 bytes.
    for (const std::string& name : names) records += 1 + (Utf16Length(name) + 12) / 13;
    return ClusterRounded(records * 32, cluster);
}

std::uint64_t SpaceNeeded(const FolderScan& scan, std::uint32_t cluster) {
    // The root starts with the scan's top-level names. Top-level entries have an empty parent
    // below, so they are not added twice.
    std::map<std::string, std::vector<std::string>> folders{{"", scan.top_level}};
    std::uint64_t bytes = 0;
    for (const TreeEntry& entry : scan.entries) {
        if (entry.is_folder) {
            // Empty folders are registered too, so each one is charged at least for its two dot
            // records.
            folders.try_emplace(entry.relative);
        } else {
            bytes += ClusterRounded(entry.size, cluster);
        }
        if (const std::string parent = ParentOf(entry.relative); !parent.empty()) {
            folders[parent].push_back(entry.name);
        }
    }
    for (const auto& [path, names] : folders) bytes += FolderBytes(names, cluster);
    return bytes;
}

}  // namespace brinlo::linux_port
