/*
 * Reads a FAT boot sector's parameter block and checks that its numbers fit together. From it, the
 * code derives the layout a FatBootRecord describes: the type, the byte offsets of the FAT in use,
 * the root folder and the data, and where the FAT copies and FAT32's backup sectors lie.
 * ParseFatBootSector produces the record, and BackupCopies, CheckBootLimits and CheckMediaByte
 * take it for the further checks before a volume is written to. Each failure is returned as a
 * translated reason.
 */
#include "fat/format/boot_sector.h"

#include "core/little_endian.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/constants.h"

namespace brinlo::fat {
namespace {

// Zero is not a power of two, so a zero sectors-per-cluster byte fails the check below.
bool IsPowerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::string WithValue(std::string_view pattern, std::uint64_t value) {
    return FormatText(pattern, {{"value", std::to_string(value)}});
}

std::string HexByte(std::uint8_t value) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    // Four characters: the value 248 becomes "0xF8".
    return {'0', 'x', kDigits[value >> 4], kDigits[value & 0x0F]};
}

}  // namespace

bool HasBootSignature(std::span<const std::uint8_t> sector) {
    // The size test comes first, so a short span is never indexed at the signature.
    return sector.size() >= kSectorBytes && sector[kBootSignatureAt] == kBootSignature[0] &&
           sector[kBootSignatureAt + 1] == kBootSignature[1];
}

bool HasFatBootMarks(std::span<const std::uint8_t> sector) {
    // The first byte must be 0xEB or 0xE9, the two jump opcodes accepted here.
    return HasBootSignature(sector) && (sector[kBootJump] == 0xEB || sector[kBootJump] == 0xE9);
}

void PutBootSignature(std::span<std::uint8_t> sector) {
    // Nothing here checks that the span holds the signature's position.
    sector[kBootSignatureAt] = kBootSignature[0];
    sector[kBootSignatureAt + 1] = kBootSignature[1];
}

std::expected<FatBootRecord, std::string> ParseFatBootSector(std::span<const std::uint8_t> b) {
    if (b.size() < kSectorBytes) return std::unexpected(std::string(Tr(texts::kFatTooShort)));
    if (!HasFatBootMarks(b)) {
        return std::unexpected(std::string(Tr(texts::kFatNoSignature)));
    }
    // Every field is little-endian; the FAT32 fields are read for every type but used only once
    // the type turns out to be FAT32.
    const std::uint32_t sector_bytes = Le16(b, kBootSectorBytes);
    const std::uint32_t sectors_per_cluster = b[kBootSectorsPerCluster];
    const std::uint32_t reserved = Le16(b, kBootReservedSectors);
    const std::uint32_t fats = b[kBootFats];
    const std::uint32_t root_entries = Le16(b, kBootRootEntries);
    const std::uint32_t total16 = Le16(b, kBootTotalSectors16);
    const std::uint32_t fat_size16 = Le16(b, kBootFatSectors16);
    const std::uint32_t total32 = Le32(b, kBootTotalSectors32);
    const std::uint32_t fat_size32 = Le32(b, kBootFatSectors32);

    // Only sector sizes of 512, 1024, 2048 or 4096 pass.
    if (sector_bytes < 512 || sector_bytes > 4096 || !IsPowerOfTwo(sector_bytes)) {
        return std::unexpected(WithValue(Tr(texts::kFatBadSectorSize), sector_bytes));
    }
    if (!IsPowerOfTwo(sectors_per_cluster)) {
        return std::unexpected(WithValue(Tr(texts::kFatBadClusterSize), sectors_per_cluster));
    }
    if (reserved == 0 || fats == 0) return std::unexpected(std::string(Tr(texts::kFatNoReserved)));

    // A nonzero 16-bit field wins over the 32-bit one, for the total and for the FAT size alike.
    const std::uint64_t total = total16 != 0 ? total16 : total32;
    const std::uint64_t fat_sectors = fat_size16 != 0 ? fat_size16 : fat_size32;
    // Rounded up to whole sectors, so a partly filled last root sector still counts.
    const std::uint64_t root_sectors =
        (std::uint64_t{root_entries} * kDirEntryBytes + sector_bytes - 1) / sector_bytes;
    // The first sector after the reserved area, every FAT copy and the root folder, computed in 64
    // bits so that large counts cannot wrap.
    const std::uint64_t data_sector = reserved + fats * fat_sectors + root_sectors;
    if (fat_sectors == 0 || total <= data_sector) {
        return std::unexpected(std::string(Tr(texts::kFatBadSizes)));
    }
    // Leftover sectors that do not fill a cluster are not counted: 1,000 data sectors at 8 per
    // cluster give 125 clusters.
    const std::uint64_t clusters = (total - data_sector) / sectors_per_cluster;
    if (clusters == 0) return std::unexpected(std::string(Tr(texts::kFatBadSizes)));

    FatBootRecord layout;
    // The cluster count decides the type, as Microsoft describes it.
    if (clusters < 4085) {
        layout.type = FatType::kFat12;
    } else if (clusters < 65525) {
        layout.type = FatType::kFat16;
    } else if (clusters <= kMostFat32Clusters) {
        layout.type = FatType::kFat32;
    } else {
        return std::unexpected(std::string(Tr(texts::kFatBadSizes)));
    }
    const bool fat32 = layout.type == FatType::kFat32;
    // FAT32 must have no fixed root entries and FAT12/16 must have some; FAT32 must also leave the
    // 16-bit FAT size at zero.
    if (fat32 != (root_entries == 0) || (fat32 && fat_size16 != 0)) {
        return std::unexpected(WithValue(Tr(texts::kFatBadRootEntries), root_entries));
    }

    std::uint32_t active_fat = 0;
    if (fat32 && (b[kBootFatFlags] & kFatNotMirrored) != 0) {
        // Mirroring is off: only the FAT named here is kept up to date.
        active_fat = b[kBootFatFlags] & 0x0FU;
        // The active FAT number has four bits, so it can reach 15, but it must name a copy that
        // exists.
        if (active_fat >= fats)
            return std::unexpected(WithValue(Tr(texts::kFatBadActiveFat), active_fat));
    }
    // Entries 0 and 1 are reserved, so the table covers clusters + 2 entries.
    const std::uint64_t entries = clusters + 2;
    switch (layout.type) {
        case FatType::kFat12:
            // FAT12 takes 1.5 bytes an entry, rounded up: 5 entries need (15 + 1) / 2 = 8 bytes.
            layout.fat_bytes = (entries * 3 + 1) / 2;
            break;
        case FatType::kFat16:
            layout.fat_bytes = entries * 2;
            break;
        case FatType::kFat32:
            layout.fat_bytes = entries * 4;
            break;
    }
    // The FAT's sectors must hold every entry; slack after them is allowed.
    if (layout.fat_bytes > fat_sectors * sector_bytes) {
        return std::unexpected(WithValue(Tr(texts::kFatSmallFat), clusters));
    }

    layout.cluster_bytes = sector_bytes * sectors_per_cluster;
    layout.volume_bytes = total * sector_bytes;
    // With mirroring on, active_fat stays 0, so fat_start is the first copy; otherwise it is the
    // copy the flags name.
    layout.fat_start = (reserved + active_fat * fat_sectors) * sector_bytes;
    layout.root_start = (reserved + fats * fat_sectors) * sector_bytes;
    layout.root_entries = root_entries;
    layout.data_start = data_sector * sector_bytes;
    layout.clusters = static_cast<std::uint32_t>(clusters);
    layout.sector_bytes = sector_bytes;
    // The end of the reserved area, from which BackupCopies recovers the reserved sector count.
    layout.first_fat_start = std::uint64_t{reserved} * sector_bytes;
    layout.fat_stride = fat_sectors * sector_bytes;
    layout.fat_copies = fats;
    layout.media = b[kBootMedia];
    // FAT12/16 always count as mirrored, since the flags are read only for FAT32.
    layout.mirrored = !(fat32 && (b[kBootFatFlags] & kFatNotMirrored) != 0);
    if (fat32) {
        const std::uint32_t info = Le16(b, kBootInfoSector);
        // 0 and 0xFFFF mean there is no FSInfo; a sector outside the reserved area is ignored as
        // well, which leaves info_sector at 0.
        if (info != 0 && info != 0xFFFF && info < reserved) layout.info_sector = info;
        const std::uint32_t backup = Le16(b, kBootBackupSector);
        // Compared with info_sector, which is already settled, so a backup placed on FSInfo is
        // dropped.
        if (backup != 0 && backup < reserved && backup != layout.info_sector) {
            layout.backup_sector = backup;
        }
    }
    if (fat32) {
        layout.root_cluster = Le32(b, kBootRootCluster);
        // The root cluster must be a data cluster, 2 to clusters + 1.
        if (layout.root_cluster < 2 || layout.root_cluster >= layout.clusters + 2) {
            return std::unexpected(WithValue(Tr(texts::kFatBadRootCluster), layout.root_cluster));
        }
    }
    return layout;
}

std::vector<SectorCopy> BackupCopies(const FatBootRecord& record) {
    if (record.type != FatType::kFat32 || record.backup_sector == 0) return {};
    // The boot sector, sector 0, is paired with the backup sector whenever one is named.
    std::vector<SectorCopy> copies{{0, record.backup_sector}};
    const std::uint64_t reserved = record.first_fat_start / record.sector_bytes;
    // For example, backup 6 and FSInfo 1 give a copy at sector 7, which is kept only if 7 is still
    // below the reserved count.
    const std::uint32_t info_copy = record.backup_sector + record.info_sector;
    if (record.info_sector != 0 && info_copy < reserved && info_copy != record.info_sector) {
        copies.push_back({record.info_sector, info_copy});
    }
    return copies;
}

std::expected<void, std::string> CheckBootLimits(const FatBootRecord& record, std::uint64_t room) {
    // The checks run in this order, so a volume with three FATs reports that before any size
    // fault.
    if (record.fat_copies > 2) {
        return std::unexpected(WithValue(Tr(texts::kFatTooManyFats), record.fat_copies));
    }
    // room is the space from the volume's start; the whole volume must fit in it.
    if (record.volume_bytes > room) {
        return std::unexpected(FormatText(
            Tr(texts::kFatLargerThanRoom),
            {{"bytes", std::to_string(record.volume_bytes)}, {"size", std::to_string(room)}}));
    }
    return {};
}

std::expected<void, std::string> CheckMediaByte(const FatBootRecord& record,
                                                std::uint8_t fat_first_byte) {
    // Only the FAT's first byte, FAT[0]'s low byte, is compared with the media byte.
    if (fat_first_byte == record.media) return {};
    return std::unexpected(
        FormatText(Tr(texts::kFatMediaMismatch),
                   {{"boot", HexByte(record.media)}, {"fat", HexByte(fat_first_byte)}}));
}

std::string FatTypeName(FatType type) {
    switch (type) {
        case FatType::kFat12:
            return "FAT12";
        case FatType::kFat16:
            return "FAT16";
        case FatType::kFat32:
            return "FAT32";
    }
    // Reached only for a type value outside the enum.
    return "FAT";
}

}  // namespace brinlo::fat
