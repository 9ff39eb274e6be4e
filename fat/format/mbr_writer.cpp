/*
 * Writes sector 0 of a disk for a boot loader. BootCode loads the loader's MBR code from a file.
 * WriteBootRecord lays that code over the existing sector 0 and marks one primary partition
 * active, leaving the rest of the table alone. WriteNewDiskRecord builds a fresh sector 0 around
 * one active FAT32 partition.
 */
#include "fat/format/mbr_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "core/little_endian.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/boot_sector.h"

namespace brinlo::fat {
namespace {

constexpr std::size_t kBootCodeBytes = kMbrBootCodeBytes;
constexpr std::uint8_t kFat32Lba = 0x0C;

std::expected<std::vector<char>, std::string> BootCode(const std::string& mbr_code) {
    std::ifstream code_file(mbr_code, std::ios::binary);
    // A missing or unreadable file reads as empty and gets the same message as code too large for
    // the boot-code area.
    std::vector<char> code{std::istreambuf_iterator<char>(code_file), {}};
    if (code.empty() || code.size() > kBootCodeBytes) {
        return std::unexpected(FormatText(Tr(texts::kMbrNotBootCode), {{"path", mbr_code}}));
    }
    return code;
}

}  // namespace

std::expected<void, std::string> WriteBootRecord(BlockDevice& disk, int partition,
                                                 const std::string& mbr_code) {
    const std::string& path = disk.Name();
    const auto fail = [&](std::string_view pattern, std::string_view reason = {}) {
        return std::unexpected(FormatText(pattern, {{"path", path}, {"reason", reason}}));
    };
    const auto boot_code = BootCode(mbr_code);
    if (!boot_code) return std::unexpected(boot_code.error());
    const std::vector<char>& code = *boot_code;
    // The code file is checked before the partition number, so a bad file is reported first.
    if (partition < 1 || partition > 4) return fail(Tr(texts::kMbrNotPrimary));

    Sector sector{};
    if (!disk.ReadAt(0, sector)) return fail(Tr(texts::kMbrUnreadable));
    if (!HasBootSignature(sector)) return fail(Tr(texts::kMbrNoTable));
    // Only as many bytes as the file holds are replaced; the rest of the code area and the table
    // stay as read.
    std::memcpy(sector.data(), code.data(), code.size());
    // Every primary entry's status is rewritten, so any partition active before loses that mark.
    for (int number = 1; number <= kPartitionEntries; ++number) {
        sector[PartitionEntryAt(number) + kPartitionStatus] =
            number == partition ? kActivePartition : 0x00;
    }
    if (auto written = disk.WriteAt(0, sector); !written) {
        return fail(Tr(texts::kMbrSystemError), written.error());
    }
    // A failed Sync is reported like a failed write.
    if (auto synced = disk.Sync(); !synced) return fail(Tr(texts::kMbrSystemError), synced.error());
    return {};
}

std::expected<void, std::string> WriteNewDiskRecord(BlockDevice& disk, std::uint64_t disk_bytes,
                                                    std::uint32_t start_sector,
                                                    const std::string& mbr_code) {
    const auto code = BootCode(mbr_code);
    if (!code) return std::unexpected(code.error());
    Sector sector{};
    std::memcpy(sector.data(), code->data(), code->size());
    // A signature that tells this disk from others attached with it.
    const std::uint32_t signature = std::random_device{}();
    Put32(sector.data() + kDiskSignatureAt, signature);
    // An 8 GiB disk has 16,777,216 sectors; starting at 2048 leaves 16,775,168.
    const std::uint64_t sectors = disk_bytes / kSectorBytes - start_sector;
    std::uint8_t* entry = sector.data() + PartitionEntryAt(1);
    entry[kPartitionStatus] = kActivePartition;
    // CHS fields say "use the LBA ones", as every tool does past 8 GiB.
    static constexpr std::uint8_t kLbaChs[] = {0xFE, 0xFF, 0xFF};
    std::copy(std::begin(kLbaChs), std::end(kLbaChs), entry + kPartitionFirstChs);
    entry[kPartitionType] = kFat32Lba;
    std::copy(std::begin(kLbaChs), std::end(kLbaChs), entry + kPartitionLastChs);
    Put32(entry + kPartitionFirstSector, start_sector);
    // The table's size field is 32 bits, so larger counts are held at 0xFFFFFFFF.
    Put32(entry + kPartitionSectors,
          static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, 0xFFFFFFFFu)));
    PutBootSignature(sector);
    if (auto written = disk.WriteAt(0, sector); !written) {
        return std::unexpected(FormatText(Tr(texts::kMbrSystemError),
                                          {{"path", disk.Name()}, {"reason", written.error()}}));
    }
    return {};
}

}  // namespace brinlo::fat
