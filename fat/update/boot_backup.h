// FAT32 keeps a copy of its boot sector, and of FSInfo, in the reserved
// area. A loader's installer rewrites only the boot sector itself; this
// brings the copies in line after it, so the two read alike as fsck.fat
// expects and a repair from the copy keeps the loader.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "fat/block_device.h"

namespace brinlo::fat {

// The volume at `volume_offset` gets its boot sector and FSInfo copied to
// the places its parameter block names, then the device is synced. FAT12
// and FAT16, and a block that names no sane place, are left as they are.
// The device's reason, in the user's words, when a read or write fails.
std::expected<void, std::string> RefreshBootBackup(BlockDevice& device,
                                                   std::uint64_t volume_offset);

}  // namespace brinlo::fat
