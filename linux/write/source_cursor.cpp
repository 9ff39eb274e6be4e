/*
 * Reads one source file piece by piece, opening it on the first Next. A file under
 * kSmallSourceFile is read with one more byte than planned, and getting a count other than its
 * size reports a change. A larger file is checked with fstat when reading starts and at its end.
 * It is read with SEEK_DATA and SEEK_HOLE, so holes come back as pieces of zeros only, and data
 * comes in pieces no larger than the room given.
 */
#include "linux/write/source_cursor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fat/source_reader.h"
#include "linux/write/source_files.h"

namespace brinlo::linux_port {
namespace {

constexpr std::uint64_t kSmallFile = kSmallSourceFile;
constexpr std::uint64_t kPieceBytes = kSourcePieceBytes;

}  // namespace

// A small file needs its size plus one byte, so 1000 bytes take 1001. A larger one needs at most a
// piece of what is left: 300 KiB at 256 KiB needs 44 KiB.
std::size_t SourceCursor::Room() const {
    if (size_ < kSmallFile) return static_cast<std::size_t>(size_ + 1);
    return static_cast<std::size_t>(std::min(kPieceBytes, size_ - at_));
}

// A failed fstat gives 0, which the large-file checks take as a change of size.
std::uint64_t SourceCursor::SizeNow() const {
    struct stat st {};
    return ::fstat(fd_.get(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::expected<SourcePiece, std::string> SourceCursor::Next(std::span<std::uint8_t> room) {
    const auto changed = [&](std::uint64_t now) {
        return std::unexpected(fat::SourceChangedText(path_, size_, now));
    };
    const auto unreadable = [&](int error) {
        return std::unexpected(SourceUnreadableText(path_, error));
    };
    // Opened on first use, with the identity the walk saw.
    if (!fd_) {
        auto opened = OpenSource(path_, seen_);
        if (!opened) return std::unexpected(std::move(opened.error()));
        fd_ = std::move(*opened);
    }
    if (!started_) {
        started_ = true;
        if (size_ >= kSmallFile) {
            if (const std::uint64_t now = SizeNow(); now != size_) return changed(now);
            ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
        }
    }
    if (size_ < kSmallFile) {
        // A regular file reads short only at its end: one call, as a rule.
        std::size_t got = 0;
        while (got < room.size()) {
            const std::size_t asked = room.size() - got;
            const ssize_t n = ::pread(fd_.get(), room.data() + got, asked, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return unreadable(errno);
            got += static_cast<std::size_t>(n);
            // A regular file reads short only at its end.
            if (static_cast<std::size_t>(n) < asked) break;
        }
        // Fewer bytes than planned means the file shrank; size_ + 1 means it grew. A 1000-byte
        // file that grew reads 1001.
        if (got != size_) return changed(got);
        done_ = true;
        return SourcePiece{.bytes = room.first(got), .zeros = 0};
    }
    if (at_ >= data_end_) {
        // Holes of a sparse source stay holes in an image.
        off_t data = ::lseek(fd_.get(), static_cast<off_t>(at_), SEEK_DATA);
        // ENXIO means no data past at_, so the rest up to size_ is a hole. EINVAL is treated as
        // data at at_.
        if (data < 0 && errno != ENXIO && errno != EINVAL) return unreadable(errno);
        if (data < 0) data = errno == ENXIO ? static_cast<off_t>(size_) : static_cast<off_t>(at_);
        const std::uint64_t data_at =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(data), size_);
        // A hole is returned alone as zeros. If it reaches the end, the size is checked once more.
        if (data_at > at_) {
            const std::uint64_t zeros = data_at - at_;
            at_ = data_at;
            if (at_ == size_) {
                if (const std::uint64_t now = SizeNow(); now != size_) return changed(now);
                done_ = true;
            }
            return SourcePiece{.bytes = {}, .zeros = zeros};
        }
        const off_t hole = ::lseek(fd_.get(), static_cast<off_t>(at_), SEEK_HOLE);
        // Where no hole past at_ is found, the data is taken to run to size_.
        data_end_ = hole <= static_cast<off_t>(at_)
                        ? size_
                        : std::min<std::uint64_t>(static_cast<std::uint64_t>(hole), size_);
    }
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(room.size(), data_end_ - at_));
    ssize_t n = -1;
    do {
        n = ::pread(fd_.get(), room.data(), want, static_cast<off_t>(at_));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return unreadable(errno);
    // No bytes before size_: the file shrank, reported with its current size.
    if (n == 0) return changed(SizeNow());
    at_ += static_cast<std::uint64_t>(n);
    if (at_ == size_) {
        if (const std::uint64_t now = SizeNow(); now != size_) return changed(now);
        done_ = true;
    }
    return SourcePiece{.bytes = room.first(static_cast<std::size_t>(n)), .zeros = 0};
}

}  // namespace brinlo::linux_port
