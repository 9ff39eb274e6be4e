/*
 * Counts the clusters already held by the layout's entries, which the caller's on_drive lookup
 * finds, and converts that count to bytes.
 */
#include "win32/replaced_space.h"

#include <algorithm>

namespace brinlo::win32 {

std::uint64_t ReplacedBytes(
    const DriveLayout& layout, std::uint32_t cluster_bytes,
    const std::function<std::optional<FoundEntry>(const std::string& drive_path)>& on_drive) {
    const std::uint64_t cluster = std::max<std::uint64_t>(cluster_bytes, 1);
    std::uint64_t clusters = 1;  // the root
    for (const DriveEntry& entry : layout.entries) {
        const std::optional<FoundEntry> found = on_drive(std::string(entry.drive_path));
        if (!found || found->folder != entry.folder) continue;
        // A 5000-byte file with 4096-byte clusters rounds up to 2 clusters; a folder counts as 1.
        clusters += entry.folder ? 1 : (found->size + cluster - 1) / cluster;
    }
    return clusters * cluster;
}

}  // namespace brinlo::win32
