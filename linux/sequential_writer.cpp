/*
 * Writes a volume from front to back, starting at a given offset, through a 4 MiB buffer with
 * pwrite at flushed_. On a regular file, long runs of zeros become punched holes and data can be
 * copied by the kernel with copy_file_range. Each of these falls back to buffered writing for good
 * once the kernel refuses it. Every advance of flushed_ passes through Written, which starts
 * writeback and waits for the stretch before it, so dirty pages stay bounded. Finish must come
 * last: it flushes the buffer, and fdatasync reports any errors left from writeback.
 */
#include "linux/sequential_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace {

constexpr std::size_t kBufferBytes = 4 << 20;
// Writeback is started for this much at a time, and waited for one such
// stretch behind, so dirty pages never pile up.
constexpr std::uint64_t kWritebackStretch = 8 << 20;
// Shorter runs of zeros are cheaper written than punched.
constexpr std::uint64_t kShortestHole = 64 << 10;
// The kernel copies at most this much per call, for progress and writeback.
constexpr std::uint64_t kKernelCopyStep = 8 << 20;

}  // namespace

// Hole punching and kernel copying are on only for a regular file. All three offsets begin at
// start, so writeback stretches are measured from there.
SequentialWriter::SequentialWriter(int fd, std::uint64_t start, bool regular_file)
    : fd_(fd),
      punch_holes_(regular_file),
      kernel_copy_(regular_file),
      buffer_(kBufferBytes),
      flushed_(start),
      started_(start),
      waited_(start) {}

std::string SequentialWriter::WriteError(std::uint64_t offset, int error) const {
    return FormatText(Tr(texts::kFatWriteFailed),
                      {{"offset", std::to_string(offset)}, {"reason", std::strerror(error)}});
}

std::expected<void, std::string> SequentialWriter::Flush() {
    std::size_t done = 0;
    while (done < fill_) {
        const ssize_t n =
            ::pwrite(fd_, buffer_.data() + done, fill_ - done, static_cast<off_t>(flushed_ + done));
        // An interrupted call is retried without moving on.
        if (n < 0 && errno == EINTR) continue;
        // pwrite returning zero sets no errno, so that case is reported as no space left.
        if (n <= 0) return std::unexpected(WriteError(flushed_ + done, n < 0 ? errno : ENOSPC));
        done += static_cast<std::size_t>(n);
    }
    // The buffer is emptied only after every byte is written. On an error, fill_ and flushed_ stay
    // as they were.
    flushed_ += fill_;
    fill_ = 0;
    Written(flushed_);
    return {};
}

void SequentialWriter::Written(std::uint64_t end) {
    // Nothing happens until 8 MiB lie beyond started_. With start 0, a flush that reaches 20 MiB
    // starts writeback of 0–20 MiB. The next flush that reaches 28 MiB starts 20–28 MiB and waits
    // for 0–20 MiB to finish.
    if (end - started_ < kWritebackStretch) return;
    // Failures here are not lost: the final fdatasync reports them.
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(end - started_),
                      SYNC_FILE_RANGE_WRITE);
    if (waited_ < started_) {
        const auto from = static_cast<off_t>(waited_);
        const auto length = static_cast<off_t>(started_ - waited_);
        ::sync_file_range(
            fd_, from, length,
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        // Written and clean: the page cache need not keep the volume.
        ::posix_fadvise(fd_, from, length, POSIX_FADV_DONTNEED);
        waited_ = started_;
    }
    started_ = end;
}

std::expected<void, std::string> SequentialWriter::Put(std::span<const std::uint8_t> bytes) {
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
    // Runs shorter than 64 KiB, and runs on a target that is not a regular file, go through the
    // buffer.
    if (punch_holes_ && count >= kShortestHole) {
        // The buffer is flushed first, so the hole begins exactly at flushed_.
        if (auto flushed = Flush(); !flushed) return flushed;
        // FALLOC_FL_PUNCH_HOLE must be combined with FALLOC_FL_KEEP_SIZE.
        if (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                        static_cast<off_t>(flushed_), static_cast<off_t>(count)) == 0) {
            flushed_ += count;
            Written(flushed_);
            return {};
        }
        if (errno != EOPNOTSUPP && errno != ENOSYS)
            return std::unexpected(WriteError(flushed_, errno));
        // A file system without hole punching turns it off for the rest of the run. This run of
        // zeros is then written by the loop below.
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
    if (fill_ == buffer_.size()) {
        if (auto flushed = Flush(); !flushed) return std::unexpected(flushed.error());
    }
    // The span is the free tail of the buffer. It is never empty, because a full buffer is flushed
    // first.
    return std::span<std::uint8_t>(buffer_).subspan(fill_);
}

std::expected<std::uint64_t, std::string> SequentialWriter::CopyFrom(int source, std::uint64_t from,
                                                                     std::uint64_t count) {
    // A result of zero means the kernel copied nothing.
    if (!kernel_copy_) return 0;
    // Bytes still in the buffer are written first, so the copy lands right after them at flushed_.
    if (auto flushed = Flush(); !flushed) return std::unexpected(flushed.error());
    auto in = static_cast<off_t>(from);
    auto out = static_cast<off_t>(flushed_);
    ssize_t n = -1;
    do {
        // Each call asks for at most 8 MiB, so progress and writeback can advance between calls.
        // The count actually copied is returned.
        n = ::copy_file_range(source, &in, fd_, &out,
                              static_cast<std::size_t>(std::min(count, kKernelCopyStep)), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // Not between these two files (other file systems, a device, an
        // old kernel): reading and writing does it.
        if (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS ||
            errno == EBADF) {
            // The fallback is remembered, so later calls return zero at once.
            kernel_copy_ = false;
            return 0;
        }
        return std::unexpected(WriteError(flushed_, errno));
    }
    flushed_ += static_cast<std::uint64_t>(n);
    Written(flushed_);
    return static_cast<std::uint64_t>(n);
}

std::expected<void, std::string> SequentialWriter::Finish() {
    // fdatasync also reports failures of the writeback started earlier, whose results were not
    // checked.
    if (auto flushed = Flush(); !flushed) return flushed;
    if (::fdatasync(fd_) != 0) {
        return std::unexpected(
            FormatText(Tr(texts::kFatSyncFailed), {{"reason", std::strerror(errno)}}));
    }
    return {};
}

}  // namespace brinlo::linux_port
