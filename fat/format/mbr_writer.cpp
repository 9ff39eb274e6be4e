#include "fat/format/mbr_writer.h"


#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"

namespace brinlo::fat {
namespace {

constexpr std::size_t kBootCodeBytes = kMbrBootCodeBytes;
constexpr std::size_t kTableOffset = 446;
constexpr std::size_t kDiskSignatureOffset = 440;
constexpr std::uint8_t kFat32Lba = 0x0C;

void Put32(std::array<std::uint8_t, 512>& sector, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        sector[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::expected<std::vector<char>, std::string> BootCode(const std::string& mbr_code) {
    std::ifstream code_file(mbr_code, std::ios::binary);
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
    if (partition < 1 || partition > 4) return fail(Tr(texts::kMbrNotPrimary));

    std::array<std::uint8_t, 512> sector{};
    if (!disk.ReadAt(0, sector)) return fail(Tr(texts::kMbrUnreadable));
    if (sector[510] != 0x55 || sector[511] != 0xAA) return fail(Tr(texts::kMbrNoTable));
    std::memcpy(sector.data(), code.data(), code.size());
    for (int i = 0; i < 4; ++i) {
        sector[kTableOffset + static_cast<std::size_t>(i) * 16] = i + 1 == partition ? 0x80 : 0x00;
    }
    if (auto written = disk.WriteAt(0, sector); !written) {
        return fail(Tr(texts::kMbrSystemError), written.error());
    }
    if (auto synced = disk.Sync(); !synced) return fail(Tr(texts::kMbrSystemError), synced.error());
    return {};
}

std::expected<void, std::string> WriteNewDiskRecord(BlockDevice& disk, std::uint64_t disk_bytes,
                                                    std::uint32_t start_sector,
                                                    const std::string& mbr_code) {
    const auto code = BootCode(mbr_code);
    if (!code) return std::unexpected(code.error());
    std::array<std::uint8_t, 512> sector{};
    std::memcpy(sector.data(), code->data(), code->size());
    // A signature that tells this disk from others attached with it.
    const std::uint32_t signature = std::random_device{}();
    Put32(sector, kDiskSignatureOffset, signature);
    const std::uint64_t sectors = disk_bytes / 512 - start_sector;
    std::uint8_t* entry = sector.data() + kTableOffset;
    entry[0] = 0x80;  // active: the BIOS boots this one
    // CHS fields say "use the LBA ones", as every tool does past 8 GiB.
    entry[1] = 0xFE;
    entry[2] = 0xFF;
    entry[3] = 0xFF;
    entry[4] = kFat32Lba;
    entry[5] = 0xFE;
    entry[6] = 0xFF;
    entry[7] = 0xFF;
    Put32(sector, kTableOffset + 8, start_sector);
    Put32(sector, kTableOffset + 12,
          static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, 0xFFFFFFFFu)));
    sector[510] = 0x55;
    sector[511] = 0xAA;
    if (auto written = disk.WriteAt(0, sector); !written) {
        return std::unexpected(FormatText(Tr(texts::kMbrSystemError),
                                          {{"path", disk.Name()}, {"reason", written.error()}}));
    }
    return {};
}

}  // namespace brinlo::fat
