/*
 * Writes a volume in order from a start offset to an end, through a buffer that is written out
 * with pwrite whenever it fills. File contents arrive by one of three routes: pieces pulled from a
 * read seat shared between targets, a small file read whole into the buffer, or a large file
 * copied run by run, where holes become zeros or punched holes and long runs may be copied by the
 * kernel. flushed_ is the medium offset up to which everything is written. Every direct write,
 * punch or kernel copy first flushes the buffer, so it lands at flushed_. Finish must come last:
 * it leaves the seat, flushes and syncs.
 */
#include "linux/write/sequential_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/byte_units.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/source_reader.h"
#include "linux/linux_texts.h"
#include "linux/unique_fd.h"
#include "linux/write/source_files.h"

namespace brinlo::linux_port {
namespace {

constexpr std::size_t kBufferBytes = 4 << 20;
// With several targets the file bytes come from one shared buffer; each
// target's own holds only what the volume adds around them.
constexpr std::size_t kSharedBufferBytes = 256 << 10;
// A shared piece this large goes to the medium without a copy.
constexpr std::size_t kWriteThrough = 64 << 10;
// Shorter runs of zeros are cheaper written than punched.
constexpr std::uint64_t kShortestHole = 64 << 10;
// The kernel copies at most this much per call, for progress and writeback.
constexpr std::uint64_t kKernelCopyStep = 8 << 20;
// Below this the kernel's copy is not worth the flush it needs first.
constexpr std::uint64_t kKernelCopyMin = 1 << 20;
// Below this a file is read whole in one call, one byte more than planned
// so a file that grew shows: no hole search, no size checks of their own.
// On trees of many small files those calls cost more than the copying.
constexpr std::size_t kSmallFile = 64 * 1024;

}  // namespace

std::expected<SequentialWriter, std::string> SequentialWriter::Open(int fd, std::uint64_t start,
                                                                    std::uint64_t end,
                                                                    StopCheck stop, HeldSeat feed) {
    const auto failed = [](std::uint64_t offset, int error) {
        return std::unexpected(
            FormatText(Tr(fat::texts::kFatWriteFailed),
                       {{"offset", std::to_string(offset)}, {"reason", std::strerror(error)}}));
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failed(0, errno);
    const bool regular = S_ISREG(st.st_mode);
    // An image file shorter than the volume's end is extended to it, so the file reaches the end
    // even where its last part is only punched, since punching keeps the size.
    if (regular && static_cast<std::uint64_t>(st.st_size) < end &&
        ::ftruncate(fd, static_cast<off_t>(end)) != 0) {
        return failed(end, errno);
    }
    if (!regular) {
        // A device's size is read by seeking to its end. If that seek fails, the size is not
        // checked here.
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size >= 0 && static_cast<std::uint64_t>(size) < end) {
            return std::unexpected(
                FormatText(Tr(fat::texts::kFatTargetTooSmall),
                           {{"size", FormatBytes(static_cast<std::uint64_t>(size))},
                            {"offset", std::to_string(start)},
                            {"volume", FormatBytes(end - start)}}));
        }
    }
    return SequentialWriter(fd, start, regular, stop, std::move(feed));
}

SequentialWriter::SequentialWriter(int fd, std::uint64_t start, bool regular_file, StopCheck stop,
                                   HeldSeat feed)
    : fd_(fd),
      stop_(stop),
      punch_holes_(regular_file),
      kernel_copy_(regular_file && !feed.Shared()),
      buffer_(feed.Shared() ? kSharedBufferBytes : kBufferBytes),
      flushed_(start),
      behind_(fd, start),
      own_feed_(!feed),
      feed_(std::move(feed)) {}

std::string SequentialWriter::WriteError(std::uint64_t offset, int error) const {
    return FormatText(Tr(fat::texts::kFatWriteFailed),
                      {{"offset", std::to_string(offset)}, {"reason", std::strerror(error)}});
}

std::expected<void, std::string> SequentialWriter::CheckStop() const {
    if (stop_ != nullptr && stop_()) return std::unexpected(std::string(Tr(texts::kWriteStopped)));
    return {};
}

std::expected<void, std::string> SequentialWriter::Flush() {
    // The stop is checked once per buffer written out, so a stop takes effect within at most one
    // buffer.
    if (auto go_on = CheckStop(); !go_on) return go_on;
    if (auto written = WriteOut(std::span<const std::uint8_t>(buffer_.data(), fill_)); !written) {
        return written;
    }
    fill_ = 0;
    return {};
}

std::expected<void, std::string> SequentialWriter::WriteOut(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(flushed_ + done));
        if (n < 0 && errno == EINTR) continue;
        // A pwrite that writes nothing is reported as ENOSPC, so the loop cannot spin on a full
        // medium.
        if (n <= 0) return std::unexpected(WriteError(flushed_ + done, n < 0 ? errno : ENOSPC));
        done += static_cast<std::size_t>(n);
    }
    flushed_ += done;
    behind_.Reached(flushed_);
    return {};
}

// The engine's own bytes (boot sectors, FAT, folders) are what the
// read-back reads, so they stay in the cache.
std::expected<void, std::string> SequentialWriter::Put(std::span<const std::uint8_t> bytes) {
    behind_.Keep(position(), position() + bytes.size());
    return Append(bytes);
}

std::expected<void, std::string> SequentialWriter::Append(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        auto space = Space();
        if (!space) return std::unexpected(space.error());
        const std::size_t n = std::min(space->size(), bytes.size());
        std::memcpy(space->data(), bytes.data(), n);
        Commit(n);
        bytes = bytes.subspan(n);
    }
    return {};
}

std::expected<void, std::string> SequentialWriter::PutZeros(std::uint64_t count) {
    // On an image, runs of 64 KiB and more are punched after a flush, so the hole starts at
    // flushed_. For example, 100 KiB of zeros becomes a hole, while 10 KiB is zeroed in the
    // buffer.
    if (punch_holes_ && count >= kShortestHole) {
        if (auto flushed = Flush(); !flushed) return flushed;
        if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                        static_cast<off_t>(flushed_), static_cast<off_t>(count)) == 0) {
            flushed_ += count;
            behind_.Reached(flushed_);
            return {};
        }
        if (errno != EOPNOTSUPP && errno != ENOSYS)
            return std::unexpected(WriteError(flushed_, errno));
        // On a file system that cannot punch, punching is turned off for the rest of the write,
        // and these zeros go through the buffer.
        punch_holes_ = false;
    }
    while (count > 0) {
        auto space = Space();
        if (!space) return std::unexpected(space.error());
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(space->size(), count));
        std::memset(space->data(), 0, n);
        Commit(n);
        count -= n;
    }
    return {};
}

std::expected<std::span<std::uint8_t>, std::string> SequentialWriter::Space() {
    // A full buffer is written out first, so the returned span is never empty.
    if (fill_ == buffer_.size()) {
        if (auto flushed = Flush(); !flushed) return std::unexpected(flushed.error());
    }
    return std::span<std::uint8_t>(buffer_).subspan(fill_);
}

std::expected<std::uint64_t, std::string> SequentialWriter::CopyFrom(int source, std::uint64_t from,
                                                                     std::uint64_t count) {
    // A result of 0 tells the caller to copy the bytes itself.
    if (!kernel_copy_) return 0;
    // The flush puts every earlier byte on the medium, so the kernel copy writes at flushed_,
    // where the next byte belongs.
    if (auto flushed = Flush(); !flushed) return std::unexpected(flushed.error());
    if (auto go_on = CheckStop(); !go_on) return std::unexpected(go_on.error());
    auto in = static_cast<off_t>(from);
    auto out = static_cast<off_t>(flushed_);
    ssize_t n = -1;
    do {
        n = ::copy_file_range(source, &in, fd_, &out,
                              static_cast<std::size_t>(std::min(count, kKernelCopyStep)), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // Not between these two files (other file systems, a device, an
        // old kernel): reading and writing does it.
        if (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS ||
            errno == EBADF) {
            // Once found unsupported, the kernel copy stays off, so later files skip the attempt.
            kernel_copy_ = false;
            return 0;
        }
        return std::unexpected(WriteError(flushed_, errno));
    }
    flushed_ += static_cast<std::uint64_t>(n);
    behind_.Reached(flushed_);
    return static_cast<std::uint64_t>(n);
}

std::expected<void, std::string> SequentialWriter::PutSmallFile(
    const std::filesystem::path& path, int source, std::uint64_t size,
    const std::function<void(std::uint64_t)>& advance) {
    auto space = Space();
    if (!space) return std::unexpected(space.error());
    // The read below asks for up to 65,537 bytes, so fewer free bytes than that means a flush
    // first. After the flush the whole buffer is free.
    if (space->size() <= kSmallFile) {
        if (auto flushed = Flush(); !flushed) return flushed;
        space = Space();
        if (!space) return std::unexpected(space.error());
    }
    // Straight into the buffer, one byte more than planned so growth shows.
    // A regular file reads short only at its end: one call, as a rule.
    std::size_t got = 0;
    while (got <= kSmallFile) {
        const std::size_t asked = kSmallFile + 1 - got;
        const ssize_t n = ::pread(source, space->data() + got, asked, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(SourceUnreadableText(path, errno));
        got += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < asked) break;
    }
    // A 1,000-byte file reads short at once, giving got 1,000, which matches. Had it grown to
    // 1,200 bytes, got would be 1,200, and the mismatch is reported before anything is committed.
    if (got != size) return std::unexpected(fat::SourceChangedText(path, size, got));
    Commit(got);
    if (advance) advance(got);
    return {};
}

void SequentialWriter::ReadAhead(fat::NextUpcoming next) {
    // This applies only when Open got no seat: a set next gives a seat from HeldSeat::Alone, and
    // no next clears it.
    if (own_feed_) feed_ = next ? HeldSeat::Alone() : HeldSeat();
    feed_.Expect(std::move(next));
}

std::expected<void, std::string> SequentialWriter::PutFile(
    const std::filesystem::path& path, const SourceIdentity& seen, std::uint64_t size,
    const std::function<void(std::uint64_t)>& advance) {
    // The stop is checked once per file too, besides once per flushed buffer.
    if (auto go_on = CheckStop(); !go_on) return go_on;
    if (auto pull = feed_.Pull(path, size, stop_)) return PutPulled(*pull, advance);
    // Not fed (large files of one target, or out of the feed's order).
    auto opened = OpenSource(path, seen);
    if (!opened) return std::unexpected(std::move(opened.error()));
    const UniqueFd source = std::move(*opened);
    // Files below 64 KiB take the small path, whose read one byte past the planned size finds any
    // growth without an fstat.
    if (size < kSmallFile) return PutSmallFile(path, source.get(), size, advance);
    const auto size_now = [&]() -> std::uint64_t {
        struct stat st {};
        return ::fstat(source.get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    };
    // The size is checked against the planned size before anything is written, and again after the
    // last byte.
    if (const std::uint64_t now = size_now(); now != size) {
        return std::unexpected(fat::SourceChangedText(path, size, now));
    }
    ::posix_fadvise(source.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto moved = [&](std::uint64_t bytes) {
        if (advance) advance(bytes);
    };
    std::uint64_t at = 0;
    while (at < size) {
        // Holes of a sparse source stay holes in an image.
        off_t data = ::lseek(source.get(), static_cast<off_t>(at), SEEK_DATA);
        if (data < 0 && errno != ENXIO && errno != EINVAL) {
            return std::unexpected(SourceUnreadableText(path, errno));
        }
        // ENXIO means there is no data past at, so the rest up to size is a hole. EINVAL means no
        // hole search is possible here, so everything from at is treated as data.
        if (data < 0) data = errno == ENXIO ? static_cast<off_t>(size) : static_cast<off_t>(at);
        const std::uint64_t data_at =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(data), size);
        if (data_at > at) {
            if (auto put = PutZeros(data_at - at); !put) return put;
            moved(data_at - at);
            at = data_at;
            continue;
        }
        const off_t hole = ::lseek(source.get(), static_cast<off_t>(at), SEEK_HOLE);
        // A failed SEEK_HOLE (-1), or a hole reported at at itself, leaves the run ending at size.
        const std::uint64_t end =
            hole <= static_cast<off_t>(at)
                ? size
                : std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), size);
        while (at < end) {
            // Runs of 1 MiB or more try the kernel copy first. A 0 from it, or a shorter run,
            // falls back to reading into the buffer.
            if (end - at >= kKernelCopyMin) {
                auto copied = CopyFrom(source.get(), at, end - at);
                if (!copied) return std::unexpected(copied.error());
                if (*copied > 0) {
                    at += *copied;
                    moved(*copied);
                    continue;
                }
            }
            auto space = Space();
            if (!space) return std::unexpected(space.error());
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(space->size(), end - at));
            const ssize_t n = ::pread(source.get(), space->data(), want, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::unexpected(SourceUnreadableText(path, errno));
            // A read of nothing before the planned end means the file shrank, and the message
            // gives its current size.
            if (n == 0) return std::unexpected(fat::SourceChangedText(path, size, size_now()));
            Commit(static_cast<std::size_t>(n));
            at += static_cast<std::uint64_t>(n);
            moved(static_cast<std::uint64_t>(n));
        }
    }
    // This catches a file that grew while its planned bytes were being copied.
    if (const std::uint64_t now = size_now(); now != size) {
        return std::unexpected(fat::SourceChangedText(path, size, now));
    }
    return {};
}

std::expected<void, std::string> SequentialWriter::PutPulled(
    SourcePull& pull, const std::function<void(std::uint64_t)>& advance) {
    return TakeAll(pull, [&](const SourcePiece& piece) -> std::expected<void, std::string> {
        // Zeros go to PutZeros and may become a hole. A piece of 64 KiB or more is written
        // straight from the seat's memory after a flush, and a smaller one is copied into the
        // buffer.
        auto put = piece.zeros > 0                       ? PutZeros(piece.zeros)
                   : piece.bytes.size() >= kWriteThrough ? WriteThrough(piece.bytes)
                                                         : Append(piece.bytes);
        if (!put) return put;
        if (advance) advance(piece.zeros + piece.bytes.size());
        return {};
    });
}

std::expected<void, std::string> SequentialWriter::WriteThrough(
    std::span<const std::uint8_t> bytes) {
    if (auto flushed = Flush(); !flushed) return flushed;
    return WriteOut(bytes);
}

std::expected<void, std::string> SequentialWriter::Finish() {
    // Nothing more is read: the others do not wait for this writer.
    feed_.Leave();
    if (auto flushed = Flush(); !flushed) return flushed;
    // The write counts as successful only once fdatasync has returned, and its failure fails the
    // whole write.
    if (::fdatasync(fd_) != 0) {
        return std::unexpected(
            FormatText(Tr(fat::texts::kFatSyncFailed), {{"reason", std::strerror(errno)}}));
    }
    return {};
}

}  // namespace brinlo::linux_port
