/*
 * Sizes a new FAT32 volume and builds its boot sector. ChooseFatVolume takes the cluster size from
 * the caller or from a size table and picks a CHS geometry. It caps the sector count to 32 bits
 * and rounds it down to whole tracks, then derives the FAT size and cluster count and rejects any
 * count FAT32 cannot take. The caller sets the volume id, hidden sectors and label afterwards,
 * FatLabel checks the label text, and BootSector copies all of these into sector 0.
 */
#include "fat/fresh/dimensions.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/byte_units.h"
#include "core/little_endian.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/boot_sector.h"

namespace brinlo::fat {
namespace {

// Room for the boot sector, its FSInfo sector and their copies at kBackupBootSector and the sector
// after it; rounded up to whole clusters before use.
constexpr std::uint32_t kReservedSectors = 32;
constexpr std::uint32_t kFats = 2;
// Fewer clusters and FAT drivers (and SYSLINUX) take the volume for FAT16.
constexpr std::uint64_t kMinClusters = 65525;
constexpr std::uint64_t kMaxClusters = 0x0FFFFFF5;

// Rounds up to a multiple of `cluster`, which must not be 0: AlignUp(32, 8) is 32, AlignUp(32, 64)
// is 64.
std::uint64_t AlignUp(std::uint64_t sectors, std::uint64_t cluster) {
    return (sectors + cluster - 1) / cluster * cluster;
}

// Microsoft's table, as mkfs.fat follows it for FAT32.
std::uint32_t DefaultSectorsPerCluster(std::uint64_t sectors) {
    // With 512-byte sectors this is 1 GiB; an 8 GiB volume, exactly 16 Mi sectors, is not above 8
    // GiB and gets 8 sectors a cluster, 4 KiB.
    constexpr std::uint64_t kGiBSectors = 2 * 1024 * 1024;
    if (sectors > 32 * kGiBSectors) return 64;
    if (sectors > 16 * kGiBSectors) return 32;
    if (sectors > 8 * kGiBSectors) return 16;
    if (sectors > 260 * 1024 * 2) return 8;
    return 1;
}

// The CHS geometry mkfs.fat states when the device tells none: the SD
// card table up to 256 MiB, LBA-assist translation above.
void ChooseGeometry(std::uint64_t sectors, FatDimensions& volume) {
    // With 512-byte sectors a 100 MiB volume (204800 sectors) gets 8 heads and 32 sectors a track;
    // an 8 GiB one passes every limit and gets 255 heads with 63.
    if (sectors <= 524288) {
        volume.heads = sectors <= 32768 ? 2 : sectors <= 65536 ? 4 : sectors <= 262144 ? 8 : 16;
        volume.sectors_per_track = sectors <= 4096 ? 16 : 32;
    } else {
        volume.heads = sectors <= 16 * 63 * 1024    ? 16
                       : sectors <= 32 * 63 * 1024  ? 32
                       : sectors <= 64 * 63 * 1024  ? 64
                       : sectors <= 128 * 63 * 1024 ? 128
                                                    : 255;
        volume.sectors_per_track = 63;
    }
}

bool IsLabelChar(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'()-@^_`{}~ ").find(c) != std::string_view::npos;
}

}  // namespace

std::expected<FatDimensions, std::string> ChooseFatVolume(std::uint64_t volume_bytes,
                                                          std::uint32_t cluster_bytes) {
    const std::uint64_t device_sectors = volume_bytes / kSectorBytes;
    FatDimensions volume;
    // Any other size must be a power of two from one sector to 64 KiB; x & (x - 1) is 0 only for
    // powers of two.
    if (cluster_bytes == 0) {
        volume.sectors_per_cluster = DefaultSectorsPerCluster(device_sectors);
    } else if (cluster_bytes < kSectorBytes || cluster_bytes > 65536 ||
               (cluster_bytes & (cluster_bytes - 1)) != 0) {
        return std::unexpected(
            FormatText(Tr(texts::kFatBadCluster), {{"cluster", std::to_string(cluster_bytes)}}));
    } else {
        volume.sectors_per_cluster = cluster_bytes / kSectorBytes;
    }
    // Geometry comes from the whole device, before the count is capped and rounded to whole
    // tracks.
    ChooseGeometry(device_sectors, volume);
    // Past 2 TiB the sector count no longer fits; the rest stays unused.
    std::uint64_t sectors =
        std::min<std::uint64_t>(device_sectors, std::numeric_limits<std::uint32_t>::max());
    sectors = sectors / volume.sectors_per_track * volume.sectors_per_track;

    // mkfs.fat's arithmetic, with the reserved sectors and each FAT rounded
    // up to whole clusters so that the clusters line up with the volume.
    const std::uint64_t spc = volume.sectors_per_cluster;
    const std::uint64_t reserved = AlignUp(kReservedSectors, spc);
    std::uint64_t clusters = 0;
    std::uint64_t fat_sectors = 0;
    if (sectors > reserved) {
        const std::uint64_t fat_and_data = sectors - reserved;
        // A first estimate that charges each cluster its data bytes plus a 4-byte entry in each
        // FAT. With 512-byte sectors, 1 GiB and default clusters: 2097144 sectors after track
        // rounding, 32 reserved, an estimate of 261628 clusters, and a FAT of 2044 sectors rounded
        // to 2048, which leaves 261627.
        clusters = (fat_and_data * kSectorBytes + kFats * 8) / (spc * kSectorBytes + kFats * 4);
        // Entries for clusters 0 and 1 come first, hence clusters + 2; the count is then taken
        // again from what both FATs leave.
        fat_sectors = AlignUp(((clusters + 2) * 4 + kSectorBytes - 1) / kSectorBytes, spc);
        clusters =
            fat_and_data > kFats * fat_sectors ? (fat_and_data - kFats * fat_sectors) / spc : 0;
    }
    // Two of a FAT's entries number no cluster. When the volume is no larger than the reserved
    // area, clusters stays 0 and the check below rejects it whatever this gives.
    const std::uint64_t max_clusters = std::min(fat_sectors * kSectorBytes / 4 - 2, kMaxClusters);
    if (clusters < kMinClusters || clusters > max_clusters) {
        return std::unexpected(FormatText(Tr(texts::kFatClusterCount),
                                          {{"size", FormatBytes(volume_bytes)},
                                           {"cluster", std::to_string(spc * kSectorBytes)},
                                           {"clusters", std::to_string(clusters)}}));
    }
    volume.total_sectors = static_cast<std::uint32_t>(sectors);
    volume.reserved_sectors = static_cast<std::uint32_t>(reserved);
    volume.fat_sectors = static_cast<std::uint32_t>(fat_sectors);
    volume.cluster_count = static_cast<std::uint32_t>(clusters);
    volume.label.fill(' ');
    std::memcpy(volume.label.data(), "NO NAME", 7);
    return volume;
}

// Lower-case ASCII letters are raised. Text longer than 11 characters, text starting with a space,
// or text holding a character outside IsLabelChar fails. "boot disk" gives "BOOT DISK  ", and
// empty text gives eleven spaces.
std::expected<ShortName, std::string> FatLabel(std::string_view text) {
    ShortName label;
    label.fill(' ');
    bool valid = text.size() <= label.size() && (text.empty() || text.front() != ' ');
    for (std::size_t i = 0; valid && i < text.size(); ++i) {
        const char c =
            text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        valid = IsLabelChar(c);
        label[i] = c;
    }
    if (!valid) {
        return std::unexpected(FormatText(Tr(texts::kFatBadLabel), {{"label", text}}));
    }
    return label;
}

// Every field comes from `volume`, so its volume id, hidden sectors and label must be set first;
// the root folder is placed at kFirstCluster.
Sector BootSector(const FatDimensions& volume) {
    Sector s{};
    // A jump over the parameters to code that hands over to the next boot
    // device; syslinux --install puts its own code there.
    static constexpr std::uint8_t kJump[] = {0xEB, 0x58, 0x90};
    static constexpr std::uint8_t kCode[] = {0xCD, 0x18, 0xF4, 0xEB, 0xFD};
    std::copy(std::begin(kJump), std::end(kJump), &s[kBootJump]);
    std::memcpy(&s[kBootOemName], "MSWIN4.1", 8);
    Put16(&s[kBootSectorBytes], kSectorBytes);
    s[kBootSectorsPerCluster] = static_cast<std::uint8_t>(volume.sectors_per_cluster);
    Put16(&s[kBootReservedSectors], volume.reserved_sectors);
    s[kBootFats] = kFats;
    s[kBootMedia] = kFixedDiskMedia;
    Put16(&s[kBootSectorsPerTrack], volume.sectors_per_track);
    Put16(&s[kBootHeads], volume.heads);
    Put32(&s[kBootHiddenSectors], volume.hidden_sectors);
    Put32(&s[kBootTotalSectors32], volume.total_sectors);
    Put32(&s[kBootFatSectors32], volume.fat_sectors);
    Put32(&s[kBootRootCluster], kFirstCluster);  // the root folder
    Put16(&s[kBootInfoSector], kInfoSector);
    Put16(&s[kBootBackupSector], kBackupBootSector);
    s[kBootDriveNumber] = 0x80;   // a hard disk
    s[kBootExtendedMark] = 0x29;  // the volume id, label and type follow
    Put32(&s[kBootVolumeId], volume.volume_id);
    std::copy(volume.label.begin(), volume.label.end(), &s[kBootVolumeLabel]);
    std::memcpy(&s[kBootTypeText], "FAT32   ", 8);
    std::copy(std::begin(kCode), std::end(kCode), &s[kBootCode]);
    PutBootSignature(s);
    return s;
}

}  // namespace brinlo::fat
