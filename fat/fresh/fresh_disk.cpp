#include "fat/fresh/fresh_disk.h"

#include <algorithm>

#include "core/byte_units.h"
#include "core/text_format.h"
#include "core/texts.h"
#include "core/translation.h"
#include "fat/format/mbr_writer.h"

namespace brinlo::fat {

std::expected<FreshDisk, std::string> FreshDisk::Plan(const DriveLayout& layout,
                                                      std::uint64_t disk_bytes,
                                                      const std::string& target_name,
                                                      const SourceInspector& inspect) {
    const std::uint64_t disk = disk_bytes / kSectorBytes * kSectorBytes;
    FatGeometry geometry;
    geometry.offset = kPartitionStart;
    geometry.size = disk - kPartitionStart;
    geometry.hidden_sectors = static_cast<std::uint32_t>(kPartitionStart / kSectorBytes);
    // The layout's own entries, not a copy of them: on trees of many files
    // their paths are most of the memory.
    std::vector<std::uint64_t> ends;
    ends.reserve(static_cast<std::size_t>(layout.files));
    std::uint64_t total = 0;
    std::uint64_t loader_bytes = 0;
    for (const DriveEntry& entry : layout.entries) {
        if (entry.folder) continue;
        if (!entry.source_tail.empty()) {
            ends.push_back(total += entry.size);
        } else {
            loader_bytes += entry.size;  // written by the installer afterwards
        }
    }
    auto planned = FatLayout::Plan(layout, geometry, inspect, true);
    if (!planned) return std::unexpected(std::move(planned.error()));
    const std::uint32_t cluster = planned->cluster_bytes();
    // The loader's files, and a cluster more for the root folder to grow.
    const std::uint64_t loader_clusters = (loader_bytes + cluster - 1) / cluster + 1;
    if (planned->free_clusters() < loader_clusters) {
        // A new volume has nothing free yet: what it can hold is its data area.
        const std::uint64_t data_clusters =
            std::uint64_t{planned->used_clusters()} + planned->free_clusters();
        return std::unexpected(FormatText(
            Tr(brinlo::texts::kNoSpaceNewVolume),
            {{"target", target_name},
             {"needed",
              FormatBytes((planned->used_clusters() + loader_clusters) * std::uint64_t{cluster})},
             {"capacity", FormatBytes(data_clusters * cluster)},
             {"size", FormatBytes(disk)}}));
    }
    return FreshDisk(std::move(*planned), disk, std::move(ends));
}

std::expected<void, std::string> FreshDisk::Write(
    BlockDevice& disk, VolumeStream& volume, const std::string& mbr_code,
    const FreshIdentity& identity,
    const std::function<void(std::uint64_t bytes, std::uint64_t files)>& progress) const {
    const auto record = WriteNewDiskRecord(
        disk, disk_bytes_, static_cast<std::uint32_t>(kPartitionStart / kSectorBytes), mbr_code);
    if (!record) return record;
    // The writer counts bytes; the files done follow from the walk order.
    return volume_.Write(volume, identity, [&](std::uint64_t bytes) {
        const auto done =
            std::upper_bound(file_ends_.begin(), file_ends_.end(), bytes) - file_ends_.begin();
        progress(bytes, static_cast<std::uint64_t>(done));
    });
}

}  // namespace brinlo::fat
