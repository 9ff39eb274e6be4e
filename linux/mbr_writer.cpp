#include "linux/mbr_writer.h"

#include <fcntl.h>
#include <unistd.h>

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

// Boot code fills the sector up to the disk signature and the table.
constexpr std::size_t kBootCodeBytes = 440;
constexpr std::size_t kTableOffset = 446;

}  // namespace

std::expected<void, std::string> WriteBootRecord(const std::string& disk, int partition,
                                                 const std::string& mbr_code) {
    const auto fail = [](std::string_view pattern, const std::string& path) {
        return std::unexpected(
            FormatText(pattern, {{"path", path}, {"reason", std::strerror(errno)}}));
    };
    std::ifstream code_file(mbr_code, std::ios::binary);
    const std::vector<char> code{std::istreambuf_iterator<char>(code_file), {}};
    if (code.empty() || code.size() > kBootCodeBytes)
        return fail(Tr(texts::kMbrNotBootCode), mbr_code);
    if (partition < 1 || partition > 4) return fail(Tr(texts::kMbrNotPrimary), disk);

    const UniqueFd fd(::open(disk.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd) return fail(Tr(texts::kMbrSystemError), disk);
    std::array<std::uint8_t, 512> sector{};
    if (::pread(fd.get(), sector.data(), sector.size(), 0) != static_cast<ssize_t>(sector.size())) {
        return fail(Tr(texts::kMbrUnreadable), disk);
    }
    if (sector[510] != 0x55 || sector[511] != 0xAA) return fail(Tr(texts::kMbrNoTable), disk);
    std::memcpy(sector.data(), code.data(), code.size());
    for (int i = 0; i < 4; ++i) {
        sector[kTableOffset + static_cast<std::size_t>(i) * 16] = i + 1 == partition ? 0x80 : 0x00;
    }
    if (::pwrite(fd.get(), sector.data(), sector.size(), 0) !=
            static_cast<ssize_t>(sector.size()) ||
        ::fsync(fd.get()) != 0) {
        return fail(Tr(texts::kMbrSystemError), disk);
    }
    return {};
}

}  // namespace brinlo::linux_port
