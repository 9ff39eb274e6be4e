// The boot sector of a FAT volume: its parameter block read and checked,
// and where the FAT, the root folder and the clusters lie.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace brinlo::fat {

enum class FatType { kFat12, kFat16, kFat32 };

std::string FatTypeName(FatType type);

struct FatBootRecord {
    FatType type = FatType::kFat32;
    std::uint32_t cluster_bytes = 0;
    std::uint64_t volume_bytes = 0;
    std::uint64_t fat_start = 0;     // the FAT in use
    std::uint64_t fat_bytes = 0;     // of it, as much as the clusters need
    std::uint64_t root_start = 0;    // FAT12/16
    std::uint32_t root_entries = 0;  // FAT12/16
    std::uint32_t root_cluster = 0;  // FAT32
    std::uint64_t data_start = 0;
    std::uint32_t clusters = 0;  // numbered 2 to clusters + 1
    std::uint32_t sector_bytes = 512;
    // Every FAT copy that is kept up to date: from first_fat_start, one
    // every fat_stride bytes; with mirroring off, only the one in use.
    std::uint64_t first_fat_start = 0;
    std::uint64_t fat_stride = 0;
    std::uint32_t fat_copies = 1;
    bool mirrored = true;
    std::uint32_t info_sector = 0;  // FAT32's FSInfo; 0 when there is none
};

// The type is the cluster count's, as Microsoft describes FAT, not the
// label text some formatters write. A sector that is no FAT boot sector,
// or whose numbers do not fit together, gives the reason in Chinese.
std::expected<FatBootRecord, std::string> ParseFatBootSector(std::span<const std::uint8_t> sector);

}  // namespace brinlo::fat
