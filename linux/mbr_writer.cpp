/*
 * Writes the first sector of a disk in two ways. WriteBootRecord reads an existing MBR, lays the
 * SYSLINUX boot code over its start and makes one of the four primary partitions active.
 * WriteNewDiskRecord builds a new sector on a descriptor the caller owns, with a random disk
 * signature and one active FAT32 LBA partition. Both take the code from a file through BootCode,
 * which refuses an empty or oversized file, and both report failures as translated texts.
 */
#include "linux/mbr_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {
namespace {

constexpr std::size_t kBootCodeBytes = kMbrBootCodeBytes;
// Standard MBR layout: four 16-byte partition entries from byte 446 to 509, the disk signature at
// 440, and 0x55 0xAA in bytes 510 and 511.
constexpr std::size_t kTableOffset = 446;
constexpr std::size_t kDiskSignatureOffset = 440;
constexpr std::uint8_t kFat32Lba = 0x0C;

// Little-endian, as MBR fields are: 0x00000800 is stored as bytes 00 08 00 00 from offset at.
void Put32(std::array<std::uint8_t, 512>& sector, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        sector[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A file that cannot be opened reads as empty and gets the same refusal as an empty or too long
// one, so only code of 1 to kBootCodeBytes bytes is returned.
std::expected<std::vector<char>, std::string> BootCode(const std::string& mbr_code) {
    std::ifstream code_file(mbr_code, std::ios::binary);
    std::vector<char> code{std::istreambuf_iterator<char>(code_file), {}};
    if (code.empty() || code.size() > kBootCodeBytes) {
        return std::unexpected(FormatText(Tr(texts::kMbrNotBootCode), {{"path", mbr_code}}));
    }
    return code;
}

}  // namespace

std::expected<void, std::string> WriteBootRecord(const std::string& disk, int partition,
                                                 const std::string& mbr_code) {
    const auto fail = [](std::string_view pattern, const std::string& path) {
        return std::unexpected(
            FormatText(pattern, {{"path", path}, {"reason", std::strerror(errno)}}));
    };
    const auto boot_code = BootCode(mbr_code);
    if (!boot_code) return std::unexpected(boot_code.error());
    const std::vector<char>& code = *boot_code;
    // Only the four primary entries live in the MBR, so partition numbers outside 1 to 4 are
    // refused before the disk is opened.
    if (partition < 1 || partition > 4) return fail(Tr(texts::kMbrNotPrimary), disk);

    const UniqueFd fd(::open(disk.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd) return fail(Tr(texts::kMbrSystemError), disk);
    std::array<std::uint8_t, 512> sector{};
    if (::pread(fd.get(), sector.data(), sector.size(), 0) != static_cast<ssize_t>(sector.size())) {
        return fail(Tr(texts::kMbrUnreadable), disk);
    }
    // Without the 0x55 0xAA signature there is no MBR table whose entries could be changed, so
    // nothing is written.
    if (sector[510] != 0x55 || sector[511] != 0xAA) return fail(Tr(texts::kMbrNoTable), disk);
    // Only the code's own length is overwritten; the table and signature further on stay as read.
    std::memcpy(sector.data(), code.data(), code.size());
    // Byte 0 of each entry is its status: for partition 2 the four entries get 00, 80, 00, 00, so
    // exactly one stays active.
    for (int i = 0; i < 4; ++i) {
        sector[kTableOffset + static_cast<std::size_t>(i) * 16] = i + 1 == partition ? 0x80 : 0x00;
    }
    // fsync makes a short or failed flush count as failure too, not only a short write.
    if (::pwrite(fd.get(), sector.data(), sector.size(), 0) !=
            static_cast<ssize_t>(sector.size()) ||
        ::fsync(fd.get()) != 0) {
        return fail(Tr(texts::kMbrSystemError), disk);
    }
    return {};
}

std::expected<void, std::string> WriteNewDiskRecord(int fd, std::uint64_t disk_bytes,
                                                    std::uint32_t start_sector,
                                                    const std::string& mbr_code) {
    const auto code = BootCode(mbr_code);
    if (!code) return std::unexpected(code.error());
    std::array<std::uint8_t, 512> sector{};
    std::memcpy(sector.data(), code->data(), code->size());
    // A signature that tells this disk from others attached with it.
    std::uint32_t signature = 0;
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(reinterpret_cast<char*>(&signature), sizeof signature);
    Put32(sector, kDiskSignatureOffset, signature);
    // Sectors from the start to the disk's end: a 1 GiB image with start_sector 2048 gives 2097152
    // - 2048 = 2095104.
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
    // The count field holds 32 bits, so at 512-byte sectors larger counts are capped at
    // 0xFFFFFFFF.
    Put32(sector, kTableOffset + 12,
          static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, 0xFFFFFFFFu)));
    sector[510] = 0x55;
    sector[511] = 0xAA;
    // fd stays the caller's: it is neither closed nor synced here.
    if (::pwrite(fd, sector.data(), sector.size(), 0) != static_cast<ssize_t>(sector.size())) {
        return std::unexpected(FormatText(Tr(texts::kMbrSystemError),
                                          {{"path", "MBR"}, {"reason", std::strerror(errno)}}));
    }
    return {};
}

}  // namespace brinlo::linux_port
