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

namespace brinlo::linux_port {
namespace {

// Boot code fills the sector up to the disk signature and the table.
constexpr std::size_t kBootCodeBytes = 440;
constexpr std::size_t kTableOffset = 446;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<std::string> WriteBootRecord(const std::string& disk, int partition,
                                           const std::string& mbr_code) {
    std::ifstream code_file(mbr_code, std::ios::binary);
    const std::vector<char> code{std::istreambuf_iterator<char>(code_file), {}};
    if (code.empty() || code.size() > kBootCodeBytes) return mbr_code + ": " + "不是 MBR 引导代码";
    if (partition < 1 || partition > 4) return disk + ": 只有主分区（1 到 4）可以设为活动分区";

    Fd fd(::open(disk.c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) return disk + ": " + std::strerror(errno);
    std::array<std::uint8_t, 512> sector{};
    if (::pread(fd.get(), sector.data(), sector.size(), 0) != static_cast<ssize_t>(sector.size())) {
        return disk + ": 无法读取第一个扇区";
    }
    if (sector[510] != 0x55 || sector[511] != 0xAA) return disk + ": 没有 MBR 分区表";
    std::memcpy(sector.data(), code.data(), code.size());
    for (int i = 0; i < 4; ++i) {
        sector[kTableOffset + static_cast<std::size_t>(i) * 16] = i + 1 == partition ? 0x80 : 0x00;
    }
    if (::pwrite(fd.get(), sector.data(), sector.size(), 0) !=
            static_cast<ssize_t>(sector.size()) ||
        ::fsync(fd.get()) != 0) {
        return disk + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

}  // namespace brinlo::linux_port
