// Makes a partitioned disk start SYSLINUX: its boot code in the MBR, and the
// partition that holds the loader marked active, the others not.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "fat/block_device.h"
#include "fat/format/partition_table.h"

namespace brinlo::fat {

// `disk` is the whole disk (or a disk image), `partition` counts from 1,
// `mbr_code` the file that holds the loader's MBR code. The partition
// table itself is left as it is. The reason on failure.
std::expected<void, std::string> WriteBootRecord(BlockDevice& disk, int partition,
                                                 const std::string& mbr_code);

// Writes sector 0 of a new disk: the loader's MBR code, a disk signature,
// and one active FAT32 partition from `start_sector` to the end of the
// disk's `disk_bytes`.
std::expected<void, std::string> WriteNewDiskRecord(BlockDevice& disk, std::uint64_t disk_bytes,
                                                    std::uint32_t start_sector,
                                                    const std::string& mbr_code);

}  // namespace brinlo::fat
