// The boot sector of a FAT volume: where its parameter block keeps each
// field, the block read and checked, and where the FAT, the root folder
// and the clusters lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "fat/format/constants.h"

namespace brinlo::fat {

// The parameter block's fields, from the start of the sector; the parser
// reads them and the fresh writer fills them in.
inline constexpr std::size_t kBootJump = 0;
inline constexpr std::size_t kBootOemName = 3;  // 8 bytes
inline constexpr std::size_t kBootSectorBytes = 11;
inline constexpr std::size_t kBootSectorsPerCluster = 13;
inline constexpr std::size_t kBootReservedSectors = 14;
inline constexpr std::size_t kBootFats = 16;
inline constexpr std::size_t kBootRootEntries = 17;
inline constexpr std::size_t kBootTotalSectors16 = 19;
inline constexpr std::size_t kBootMedia = 21;
inline constexpr std::size_t kBootFatSectors16 = 22;
inline constexpr std::size_t kBootSectorsPerTrack = 24;
inline constexpr std::size_t kBootHeads = 26;
inline constexpr std::size_t kBootHiddenSectors = 28;
inline constexpr std::size_t kBootTotalSectors32 = 32;
// FAT32's own, from here on.
inline constexpr std::size_t kBootFatSectors32 = 36;
inline constexpr std::size_t kBootFatFlags = 40;
inline constexpr std::uint8_t kFatNotMirrored = 0x80;  // the low four bits name the FAT in use
inline constexpr std::size_t kBootRootCluster = 44;
inline constexpr std::size_t kBootInfoSector = 48;
inline constexpr std::size_t kBootBackupSector = 50;
inline constexpr std::size_t kBootDriveNumber = 64;
inline constexpr std::size_t kBootExtendedMark = 66;
inline constexpr std::size_t kBootVolumeId = 67;
inline constexpr std::size_t kBootVolumeLabel = 71;  // 11 bytes
inline constexpr std::size_t kBootTypeText = 82;     // 8 bytes
inline constexpr std::size_t kBootCode = 90;

// Whether the sector ends in 0x55 0xAA, as a boot sector and an MBR do.
bool HasBootSignature(std::span<const std::uint8_t> sector);
// Whether it starts with a jump and ends in 0x55 0xAA, as a FAT boot
// sector does, however its fields read.
bool HasFatBootMarks(std::span<const std::uint8_t> sector);
void PutBootSignature(std::span<std::uint8_t> sector);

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
    // FAT32's copy of the boot sector; 0 when the block names none, or a
    // place outside the reserved area or on FSInfo.
    std::uint32_t backup_sector = 0;
    std::uint8_t media = 0;  // the media byte, which FAT[0] repeats

    // Where a cluster's bytes start, from the start of the volume.
    std::uint64_t ClusterOffset(std::uint32_t cluster) const {
        return data_start + std::uint64_t{cluster - kFirstCluster} * cluster_bytes;
    }
};

// The type is the cluster count's, as Microsoft describes FAT, not the
// label text some formatters write. A sector that is no FAT boot sector,
// or whose numbers do not fit together, gives the reason in Chinese.
std::expected<FatBootRecord, std::string> ParseFatBootSector(std::span<const std::uint8_t> sector);

// A sector of the reserved area and the place of its copy.
struct SectorCopy {
    std::uint32_t sector = 0;
    std::uint32_t copy = 0;
};

// What FAT32 keeps a copy of: the boot sector, and FSInfo as many sectors
// after the copy as it lies after the boot sector, where that is still in
// the reserved area. Nothing for FAT12/16 or without a backup sector.
std::vector<SectorCopy> BackupCopies(const FatBootRecord& record);

// Whether a parsed volume stays within what fsck.fat and mtools take for a
// volume they would write to: one or two FATs, all of it on the `room`
// bytes it has. The reason in Chinese when not.
std::expected<void, std::string> CheckBootLimits(const FatBootRecord& record, std::uint64_t room);

// Whether the FAT's first byte (FAT[0]'s low byte) repeats the media byte.
std::expected<void, std::string> CheckMediaByte(const FatBootRecord& record,
                                                std::uint8_t fat_first_byte);

}  // namespace brinlo::fat
