// One entry of a file allocation table, as each FAT type packs it, for the
// reader and for the table the engine changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/little_endian.h"
#include "fat/fat_boot_sector.h"

namespace brinlo::fat {

// The value of `cluster`'s entry in `table`, the top four bits of FAT32's
// left out (they are reserved).
inline std::uint32_t FatEntryValue(FatType type, std::span<const std::uint8_t> table,
                                   std::uint32_t cluster) {
    switch (type) {
        case FatType::kFat12: {
            const std::uint32_t pair = Le16(table, cluster + cluster / 2);
            return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
        }
        case FatType::kFat16:
            return Le16(table, std::size_t{cluster} * 2);
        case FatType::kFat32:
            return Le32(table, std::size_t{cluster} * 4) & 0x0FFFFFFF;
    }
    return 0;
}

// The lowest value that ends a chain; readers take any from there up.
inline std::uint32_t FirstEndOfChain(FatType type) {
    switch (type) {
        case FatType::kFat12:
            return 0xFF8;
        case FatType::kFat16:
            return 0xFFF8;
        case FatType::kFat32:
            return 0x0FFFFFF8;
    }
    return 0x0FFFFFF8;
}

}  // namespace brinlo::fat
