// What is fixed in a new FAT32 volume: its dimensions, chosen the way
// mkfs.fat chooses them, and the boot sector that states them.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "fat/format/constants.h"
#include "fat/format/short_names.h"

namespace brinlo::fat {

// Where the boot sector's copy and its FSInfo copy live.
inline constexpr std::uint32_t kInfoSector = 1;
inline constexpr std::uint32_t kBackupBootSector = 6;

struct FatDimensions {
    std::uint32_t total_sectors = 0;
    std::uint32_t sectors_per_cluster = 0;
    std::uint32_t reserved_sectors = 0;
    std::uint32_t fat_sectors = 0;  // of one FAT; there are two
    std::uint32_t cluster_count = 0;
    std::uint16_t sectors_per_track = 0;
    std::uint16_t heads = 0;
    std::uint32_t hidden_sectors = 0;
    std::uint32_t volume_id = 0;
    ShortName label{};  // "NO NAME    " when there is none
    bool has_label = false;

    std::uint32_t cluster_bytes() const { return sectors_per_cluster * kSectorBytes; }
};

// The dimensions of a FAT32 volume of `volume_bytes`; `cluster_bytes` 0
// picks mkfs.fat's size for the volume. An error text when FAT32 cannot
// have that size or cluster size.
std::expected<FatDimensions, std::string> ChooseFatVolume(std::uint64_t volume_bytes,
                                                          std::uint32_t cluster_bytes);

// The label as boot sector and root folder hold it, upper case; empty
// text gives none.
std::expected<ShortName, std::string> FatLabel(std::string_view text);

Sector BootSector(const FatDimensions& volume);

}  // namespace brinlo::fat
