#include "fat/read/first_sectors.h"


#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/little_endian.h"

namespace brinlo::fat {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool HasText(Bytes b, std::size_t at, std::string_view text) {
    return b.size() >= at + text.size() &&
           std::memcmp(b.data() + at, text.data(), text.size()) == 0;
}

bool HasBootSignature(Bytes b) { return b.size() >= 512 && b[510] == 0x55 && b[511] == 0xAA; }

std::optional<FatInfo> ProbeFat(Bytes b) {
    const auto record = ParseFatBootSector(b);
    if (!record) return std::nullopt;
    return FatInfo{record->type, record->cluster_bytes, record->volume_bytes, record->sector_bytes};
}

std::vector<PartitionEntry> ProbeMbr(Bytes b) {
    std::vector<PartitionEntry> out;
    if (!HasBootSignature(b)) return out;
    for (int i = 0; i < 4; ++i) {
        const std::size_t at = 446 + static_cast<std::size_t>(i) * 16;
        const std::uint8_t status = b[at];
        const std::uint8_t type = b[at + 4];
        const std::uint32_t start = Le32(b, at + 8);
        const std::uint32_t count = Le32(b, at + 12);
        if (status != 0x00 && status != 0x80) return {};  // not a partition table
        if (type == 0 || count == 0) continue;
        out.push_back({i + 1, type, status == 0x80, start, count});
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
    for (const Signature& s : kSignatures) {
        if (HasText(b, s.at, s.text)) return s.name;
    }
    return "";
}

}  // namespace

BootSectorProbe ProbeBootSectors(Bytes head) {
    BootSectorProbe probe;
    if (head.size() < 512) {
        probe.blank = std::all_of(head.begin(), head.end(), [](std::uint8_t v) { return v == 0; });
        return probe;
    }
    probe.fat = ProbeFat(head);
    if (probe.fat) return probe;
    probe.partitions = ProbeMbr(head);
    probe.gpt = HasText(head, 512, "EFI PART");
    probe.other = OtherFileSystem(head);
    const auto sector0 = head.first(512);
    probe.blank =
        std::all_of(sector0.begin(), sector0.end(), [](std::uint8_t v) { return v == 0; });
    return probe;
}

std::expected<BootSectorProbe, std::string> ProbeDevice(const BlockDevice& device,
                                                        std::uint64_t offset) {
    const auto size = device.Size();
    if (!size) return std::unexpected(size.error());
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
