// One entry of a file allocation table, as each FAT type packs it, for the
// reader and for the table the engine changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/little_endian.h"
#include "fat/format/boot_sector.h"

namespace brinlo::fat {

// Where the entry of `cluster` starts in the table: FAT12's take a byte
// and a half each.
inline std::uint64_t EntryOffset(FatType type, std::uint32_t cluster) {
    switch (type) {
        case FatType::kFat12:
            return cluster + cluster / 2;
        case FatType::kFat16:
            return std::uint64_t{cluster} * 2;
        case FatType::kFat32:
            return std::uint64_t{cluster} * 4;
    }
    return 0;
}

// The bytes to hold to read or change an entry from its offset on.
inline std::uint32_t EntryBytes(FatType type) { return type == FatType::kFat32 ? 4 : 2; }

// The value of the entry at `at` of `bytes`, the top four bits of FAT32's
// left out (they are reserved); FAT12's depends on the cluster's parity.
inline std::uint32_t EntryValue(FatType type, std::span<const std::uint8_t> bytes, std::size_t at,
                                std::uint32_t cluster) {
    switch (type) {
        case FatType::kFat12: {
            const std::uint32_t pair = Le16(bytes, at);
            return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
        }
        case FatType::kFat16:
            return Le16(bytes, at);
        case FatType::kFat32:
            return Le32(bytes, at) & 0x0FFFFFFF;
    }
    return 0;
}

// Stores `value` in the entry at `at`, FAT32's top four bits kept.
inline void PutEntry(FatType type, std::span<std::uint8_t> bytes, std::size_t at,
                     std::uint32_t cluster, std::uint32_t value) {
    switch (type) {
        case FatType::kFat12: {
            std::uint32_t pair = Le16(bytes, at);
            pair = (cluster & 1) != 0 ? (pair & 0x000F) | (value << 4)
                                      : (pair & 0xF000) | (value & 0xFFF);
            bytes[at] = static_cast<std::uint8_t>(pair);
            bytes[at + 1] = static_cast<std::uint8_t>(pair >> 8);
            break;
        }
        case FatType::kFat16:
            bytes[at] = static_cast<std::uint8_t>(value);
            bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
            break;
        case FatType::kFat32: {
            const std::uint32_t stored = (Le32(bytes, at) & 0xF0000000u) | (value & 0x0FFFFFFF);
            for (std::size_t i = 0; i < 4; ++i) {
                bytes[at + i] = static_cast<std::uint8_t>(stored >> (8 * i));
            }
            break;
        }
    }
}

// The value that ends a chain, as the engine writes it.
inline std::uint32_t EndOfChainMark(FatType type) {
    switch (type) {
        case FatType::kFat12:
            return 0xFFF;
        case FatType::kFat16:
            return 0xFFFF;
        case FatType::kFat32:
            return 0x0FFFFFFF;
    }
    return 0x0FFFFFFF;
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
