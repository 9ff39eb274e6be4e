/*
 * Classifies the leading bytes of a target. A FAT boot sector that parses ends the probe at once.
 * Otherwise the probe collects the primary MBR entries, a GPT header mark, the name of another
 * recognised file system, the reason a FAT-looking sector failed its checks, and whether sector 0
 * is all zero. ProbeDevice reads at most kProbeBytes from the offset and hands them to
 * ProbeBootSectors, so a short image simply yields fewer findings.
 */
#include "fat/read/first_sectors.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/little_endian.h"
#include "fat/format/partition_table.h"

namespace brinlo::fat {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Gives false rather than reading past the end when the buffer is too short for the text at that
// position, so signatures far into the head, such as the one at 32769, are just missed on small
// inputs.
bool HasText(Bytes b, std::size_t at, std::string_view text) {
    return b.size() >= at + text.size() &&
           std::memcmp(b.data() + at, text.data(), text.size()) == 0;
}

std::expected<FatInfo, std::string> ProbeFat(Bytes b) {
    const auto record = ParseFatBootSector(b);
    if (!record) return std::unexpected(record.error());
    return FatInfo{record->type, record->cluster_bytes, record->volume_bytes, record->sector_bytes};
}

// ProbeBootSectors calls this only after checking that the head holds a full sector, which the
// unchecked indexing below relies on. Unused slots are skipped without renumbering, so a table
// that uses only slot 3 yields one entry numbered 3.
std::vector<PartitionEntry> ProbeMbr(Bytes b) {
    std::vector<PartitionEntry> out;
    if (!HasBootSignature(b)) return out;
    for (int number = 1; number <= kPartitionEntries; ++number) {
        const std::size_t at = PartitionEntryAt(number);
        const std::uint8_t status = b[at + kPartitionStatus];
        const std::uint8_t type = b[at + kPartitionType];
        const std::uint32_t start = Le32(b, at + kPartitionFirstSector);
        const std::uint32_t count = Le32(b, at + kPartitionSectors);
        // One bad status byte drops the whole list, not just that entry.
        if (status != 0x00 && status != kActivePartition) return {};  // not a partition table
        if (type == 0 || count == 0) continue;
        out.push_back({number, type, status == kActivePartition, start, count});
    }
    return out;
}

std::string OtherFileSystem(Bytes b) {
    struct Signature {
        std::size_t at;
        std::string_view text;
        const char* name;
    };
    static constexpr Signature kSignatures[] = {
        {3, "NTFS    ", "NTFS"},
        {3, "EXFAT   ", "exFAT"},
        {0, "LUKS\xBA\xBE", "LUKS"},
        {0, "XFSB", "XFS"},
        {0, "hsqs", "squashfs"},
        {1080, "\x53\xEF", "ext2/ext3/ext4"},
        {4086, "SWAPSPACE2", "Linux swap"},
        {32769, "CD001", "ISO 9660"},
    };
    // The first match in table order wins; an empty result means nothing was recognised.
    for (const Signature& s : kSignatures) {
        if (HasText(b, s.at, s.text)) return s.name;
    }
    return "";
}

}  // namespace

BootSectorProbe ProbeBootSectors(Bytes head) {
    BootSectorProbe probe;
    // With less than a sector nothing can be parsed, so only blankness is reported, judged over
    // whatever bytes there are; an empty head counts as blank.
    if (head.size() < kSectorBytes) {
        probe.blank = std::all_of(head.begin(), head.end(), [](std::uint8_t v) { return v == 0; });
        return probe;
    }
    const auto fat = ProbeFat(head);
    // Returning here leaves partitions, gpt, other and blank at their defaults.
    if (fat) {
        probe.fat = *fat;
        return probe;
    }
    // The parse error is kept only when the sector carries FAT's marks, so a disk that is not FAT
    // reports no damage.
    if (HasFatBootMarks(head)) probe.fat_damage = fat.error();
    probe.partitions = ProbeMbr(head);
    probe.gpt = HasText(head, kSectorBytes, "EFI PART");  // its header is in sector 1
    probe.other = OtherFileSystem(head);
    // Blankness here looks at sector 0 only, not at the whole head.
    const auto sector0 = head.first(kSectorBytes);
    probe.blank =
        std::all_of(sector0.begin(), sector0.end(), [](std::uint8_t v) { return v == 0; });
    return probe;
}

std::expected<BootSectorProbe, std::string> ProbeDevice(const BlockDevice& device,
                                                        std::uint64_t offset) {
    const auto size = device.Size();
    if (!size) return std::unexpected(size.error());
    // An offset at or past the end clamps to zero bytes rather than wrapping.
    const std::uint64_t available = *size > offset ? *size - offset : 0;
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(kProbeBytes, available)));
    if (auto read = device.ReadAt(offset, head); !read) return std::unexpected(read.error());
    return ProbeBootSectors(head);
}

bool IsFatPartitionType(std::uint8_t type) {
    switch (type) {
        case 0x01:  // FAT12
        case 0x04:  // FAT16 below 32 MiB
        case 0x06:  // FAT16
        case 0x0B:  // FAT32 (CHS)
        case 0x0C:  // FAT32 (LBA)
        case 0x0E:  // FAT16 (LBA)
            return true;
        default:
            return false;
    }
}

}  // namespace brinlo::fat
