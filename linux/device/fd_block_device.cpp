/*
 * Gives the FAT engine a block device over one owned file descriptor. Reads and writes are
 * positional and loop until every byte is moved. Open accepts only regular files and block
 * devices; the other methods work on whatever descriptor the constructor was given. Each fully
 * written range is passed to the WriteBehind member, and Sync flushes with fsync. Failures become
 * translated messages carrying the device's name and the system's reason.
 */
#include "linux/device/fd_block_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"

namespace brinlo::linux_port {
namespace {

// Fills a message's path and reason placeholders; used for open, read and size failures.
std::string Failed(std::string_view pattern, const std::string& path, std::string_view reason) {
    return FormatText(pattern, {{"path", path}, {"reason", reason}});
}

}  // namespace

std::expected<FdBlockDevice, std::string> FdBlockDevice::Open(const std::string& path,
                                                              bool writable) {
    // No O_EXCL and no lock here. target.cpp opens the disk beside an exclusively held partition
    // this way, which an exclusive open would be refused.
    UniqueFd fd(::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC));
    if (!fd) return std::unexpected(Failed(Tr(fat::texts::kFatCannotOpen), path, std::strerror(errno)));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return std::unexpected(Failed(Tr(fat::texts::kFatCannotRead), path, std::strerror(errno)));
    }
    // Directories, character devices, sockets and the like are refused with the not-an-image
    // message.
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
        return std::unexpected(FormatText(Tr(fat::texts::kFatNotImage), {{"path", path}}));
    }
    return FdBlockDevice(std::move(fd), path);
}

std::expected<void, std::string> FdBlockDevice::ReadAt(std::uint64_t offset,
                                                       std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    // pread may move fewer bytes than asked, so the loop resumes where it stopped. A 4096-byte
    // read that returns 1024 asks again for 3072 bytes at offset + 1024.
    while (done < out.size()) {
        const std::uint64_t where = offset + done;
        const ssize_t n =
            ::pread(fd_.get(), out.data() + done, out.size() - done, static_cast<off_t>(where));
        // Interrupted by a signal before any data moved: the same read is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before the span was filled; the message then names the byte
        // offset where it ran out instead of an errno text.
        if (n <= 0) {
            const std::string reason =
                n < 0 ? std::string(std::strerror(errno))
                      : FormatText(Tr(fat::texts::kFatUnexpectedEnd), {{"at", std::to_string(where)}});
            return std::unexpected(Failed(Tr(fat::texts::kFatCannotRead), name_, reason));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::expected<void, std::string> FdBlockDevice::WriteAt(std::uint64_t offset,
                                                        std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Same partial-transfer loop as ReadAt, each call starting at offset + done.
        const ssize_t n = ::pwrite(fd_.get(), bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write sets no errno, so it is reported with ENOSPC's text as if the device
        // were full.
        if (n <= 0) {
            return std::unexpected(FormatText(
                Tr(fat::texts::kFatWriteFailed),
                {{"offset", std::to_string(offset + done)},
                 {"reason", std::strerror(n < 0 ? errno : ENOSPC)}}));
        }
        done += static_cast<std::size_t>(n);
    }
    // Reported only after the whole span is out, as the half-open range [offset, offset + size); a
    // failed write reports nothing.
    behind_.Written(offset, offset + bytes.size());
    return {};
}

std::expected<std::uint64_t, std::string> FdBlockDevice::Size() const {
    // Block devices report no size in stat; seeking to the end works for both.
    const off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    // Moving the descriptor's file offset does not disturb reads and writes, as pread and pwrite
    // ignore it.
    if (end < 0) return std::unexpected(Failed(Tr(fat::texts::kFatCannotRead), name_, std::strerror(errno)));
    return static_cast<std::uint64_t>(end);
}

std::expected<void, std::string> FdBlockDevice::Sync() {
    // fsync flushes the descriptor's written data to the device; its errno becomes the message's
    // reason.
    if (::fsync(fd_.get()) != 0) {
        return std::unexpected(
            FormatText(Tr(fat::texts::kFatSyncFailed), {{"reason", std::strerror(errno)}}));
    }
    return {};
}

}  // namespace brinlo::linux_port
