// Where sector 0 of a partitioned disk keeps its boot code, its disk
// signature and its four partition entries: for the probe that reads
// them and the writer that makes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brinlo::fat {

// The MBR's boot code fills the sector up to the disk signature.
inline constexpr std::size_t kMbrBootCodeBytes = 440;
inline constexpr std::size_t kDiskSignatureAt = 440;
inline constexpr int kPartitionEntries = 4;

// Where the entry of partition `number` (1 to 4) starts.
constexpr std::size_t PartitionEntryAt(int number) {
    return 446 + static_cast<std::size_t>(number - 1) * 16;
}

// An entry's fields, from its start.
inline constexpr std::size_t kPartitionStatus = 0;
inline constexpr std::size_t kPartitionFirstChs = 1;  // 3 bytes
inline constexpr std::size_t kPartitionType = 4;
inline constexpr std::size_t kPartitionLastChs = 5;  // 3 bytes
inline constexpr std::size_t kPartitionFirstSector = 8;
inline constexpr std::size_t kPartitionSectors = 12;
// The status of the partition the BIOS boots; the others hold 0.
inline constexpr std::uint8_t kActivePartition = 0x80;

}  // namespace brinlo::fat
