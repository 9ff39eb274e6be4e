/*
 * Serves the comparison reads after the copies through a second, read-only O_DIRECT descriptor on
 * the same open file. Reads under 256 KiB go to the cached device. Larger ones go through an
 * aligned 1 MiB bounce buffer, whole aligned blocks at a time. Open checks the descriptor, the
 * buffer and one real direct read before handing the object out, so a caller that gets one can
 * count on direct reads working. Writes are always refused.
 */
#include "linux/device/uncached_reads.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"

namespace brinlo::linux_port {
namespace {

// Covers both 512- and 4096-byte logical blocks.
constexpr std::size_t kAlign = 4096;
// A direct read fills at most this much at a time, and longer requests loop.
constexpr std::size_t kBounceBytes = 1024 * 1024;
// Smaller reads go through the cache.
constexpr std::size_t kDirectReads = 256 * 1024;

}  // namespace

void UncachedReads::FreeAligned::operator()(std::uint8_t* bytes) const { std::free(bytes); }

UncachedReads::UncachedReads(const fat::BlockDevice& cached, UniqueFd fd, std::string name)
    : cached_(&cached),
      fd_(std::move(fd)),
      name_(std::move(name)),
      bounce_(static_cast<std::uint8_t*>(std::aligned_alloc(kAlign, kBounceBytes))) {}

std::optional<UncachedReads> UncachedReads::Open(const fat::BlockDevice& cached, int fd,
                                                 const std::string& name) {
    // The descriptor's own file, not the name again: nothing can have been
    // put in its place.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    UniqueFd direct(::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC));
    if (!direct) return std::nullopt;
    UncachedReads reads(cached, std::move(direct), name);
    if (!reads.bounce_) return std::nullopt;
    // Some file systems take the flag and refuse the read.
    std::array<std::uint8_t, 1> probe{};
    // One byte at offset 0 becomes a single aligned 4096-byte pread.
    if (!reads.ReadDirect(0, probe)) return std::nullopt;
    return reads;
}

std::expected<void, std::string> UncachedReads::ReadAt(std::uint64_t offset,
                                                       std::span<std::uint8_t> out) const {
    if (out.size() < kDirectReads) return cached_->ReadAt(offset, out);
    return ReadDirect(offset, out);
}

std::expected<void, std::string> UncachedReads::ReadDirect(std::uint64_t offset,
                                                           std::span<std::uint8_t> out) const {
    while (!out.empty()) {
        // Example: offset 5000 and 300000 bytes give start 4096, skip 904 and wanted 303104, which
        // is the 74 whole blocks covering bytes 4096 to 307199, so one pass serves it all. On a
        // longer request, a full first pass ends on an aligned offset, so later passes have skip
        // 0.
        const std::uint64_t start = offset - offset % kAlign;
        const std::size_t skip = static_cast<std::size_t>(offset - start);
        const std::size_t wanted =
            std::min(kBounceBytes, (skip + out.size() + kAlign - 1) / kAlign * kAlign);
        ssize_t n = 0;
        do {
            n = ::pread(fd_.get(), bounce_.get(), wanted, static_cast<off_t>(start));
        } while (n < 0 && errno == EINTR);
        // The end of a file comes inside a block; only what was asked counts.
        if (n <= 0 || static_cast<std::size_t>(n) <= skip) {
            // A negative result reports the system error. Zero bytes, or none past skip, means the
            // file ends before `offset`, so a read crossing the end fails rather than coming back
            // short.
            const std::string reason = n < 0 ? std::string(std::strerror(errno))
                                             : FormatText(Tr(fat::texts::kFatUnexpectedEnd),
                                                          {{"at", std::to_string(offset)}});
            return std::unexpected(
                FormatText(Tr(fat::texts::kFatCannotRead), {{"path", name_}, {"reason", reason}}));
        }
        // A short read near the end copies what it got, and the next pass then meets the end and
        // fails.
        const std::size_t got = std::min(out.size(), static_cast<std::size_t>(n) - skip);
        std::memcpy(out.data(), bounce_.get() + skip, got);
        out = out.subspan(got);
        offset += got;
    }
    return {};
}

std::expected<void, std::string> UncachedReads::WriteAt(std::uint64_t offset,
                                                        std::span<const std::uint8_t>) {
    // EBADF's text stands for the descriptor being open only for reading.
    return std::unexpected(
        FormatText(Tr(fat::texts::kFatWriteFailed),
                   {{"offset", std::to_string(offset)}, {"reason", std::strerror(EBADF)}}));
}

std::expected<std::uint64_t, std::string> UncachedReads::Size() const {
    // This is the end of the reopened file, which for a block device is its size.
    const off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    if (end < 0) {
        return std::unexpected(FormatText(Tr(fat::texts::kFatCannotRead),
                                          {{"path", name_}, {"reason", std::strerror(errno)}}));
    }
    return static_cast<std::uint64_t>(end);
}

}  // namespace brinlo::linux_port
