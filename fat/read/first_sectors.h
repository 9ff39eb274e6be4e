// What the first sectors of a target hold: a FAT file system, a partition
// table, or something else worth naming in a refusal.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fat/block_device.h"
#include "fat/format/boot_sector.h"

namespace brinlo::fat {

struct FatInfo {
    FatType type;
    std::uint32_t bytes_per_cluster;
    std::uint64_t size_bytes;  // as the boot sector states it
    std::uint32_t sector_bytes = 512;
};

struct PartitionEntry {
    int number;  // 1 to 4
    std::uint8_t type;
    bool active;
    std::uint64_t start_sector;
    std::uint64_t sector_count;
};

struct BootSectorProbe {
    std::optional<FatInfo> fat;
    std::vector<PartitionEntry> partitions;  // primary MBR entries in use
    bool gpt = false;
    // A recognised other file system ("NTFS", "ext2/3/4", ...), else empty.
    std::string other;
    bool blank = false;  // the first sectors are all zero
    // A boot sector with FAT's marks whose fields fail the checks: why.
    std::string fat_damage;
};

// How many leading bytes ProbeBootSectors looks at; less is fine for small
// files, it then finds less.
inline constexpr std::size_t kProbeBytes = 64 * 1024;

BootSectorProbe ProbeBootSectors(std::span<const std::uint8_t> head);

// Reads the head of `device`, from `offset` on, and probes it; the
// device's reason when it cannot be read.
std::expected<BootSectorProbe, std::string> ProbeDevice(const BlockDevice& device,
                                                        std::uint64_t offset = 0);

// Partition types that hold a FAT file system.
bool IsFatPartitionType(std::uint8_t type);

}  // namespace brinlo::fat
