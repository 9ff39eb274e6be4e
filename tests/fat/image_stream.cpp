/*
 * Writes a new volume into an image file front to back, keeping the write position at_ and the
 * file's old end zeros_from_. Open reads the old size before growing the file to the volume's end,
 * so every byte past that old end already reads as zero. PutZeros writes real zeros only below the
 * old end and merely moves the position beyond it. PutFile copies a source in 1 MiB pieces and
 * hands its holes, found with SEEK_DATA, to PutZeros, so sparse sources stay sparse. Each call
 * advances at_, so calls must come in the volume's order.
 */
#include "tests/fat/image_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "fat/source_reader.h"

namespace brinlo::test {
namespace {

// 64 KiB of zeros shared by every stream; PutZeros writes at most this many bytes per Put.
constexpr std::size_t kZeroBlock = 64 << 10;
const std::vector<std::uint8_t> kZeros(kZeroBlock, 0);

}  // namespace

std::expected<ImageStream, std::string> ImageStream::Open(ImageFile& image, std::uint64_t start,
                                                          std::uint64_t end) {
    // The size is taken before GrowTo, so zeros_from_ is the old end and not `end`.
    const auto size = image.Size();
    if (!size) return std::unexpected(size.error());
    // Growing first is what lets PutZeros skip writing past the old end: those bytes become holes
    // that read as zero.
    if (auto grown = image.GrowTo(end); !grown) return std::unexpected(grown.error());
    return ImageStream(image, start, *size);
}

std::expected<void, std::string> ImageStream::Put(std::span<const std::uint8_t> bytes) {
    if (auto written = image_->WriteAt(at_, bytes); !written) return written;
    at_ += bytes.size();
    return {};
}

std::expected<void, std::string> ImageStream::PutZeros(std::uint64_t count) {
    // Example: at_ = 100, zeros_from_ = 200, count = 300 writes 100 real zero bytes up to 200,
    // then leaves the loop with count = 200.
    while (count > 0 && at_ < zeros_from_) {
        const std::size_t n = static_cast<std::size_t>(
            std::min({count, zeros_from_ - at_, std::uint64_t{kZeroBlock}}));
        if (auto put = Put(std::span(kZeros.data(), n)); !put) return put;
        count -= n;
    }
    // Past zeros_from_ the grown file already reads as zeros, so only the position moves.
    at_ += count;
    return {};
}

std::expected<void, std::string> ImageStream::PutFile(
    const std::filesystem::path& source, const SourceIdentity&, std::uint64_t size,
    const std::function<void(std::uint64_t)>& advance) {
    auto file = ImageFile::Open(source);
    if (!file) return std::unexpected(file.error());
    const auto now = file->Size();
    if (!now) return std::unexpected(now.error());
    // A source whose size differs from the expected `size` is refused with SourceChangedText
    // rather than copied.
    if (*now != size) return std::unexpected(fat::SourceChangedText(source, size, *now));
    std::vector<std::uint8_t> buffer(1 << 20);
    for (std::uint64_t at = 0; at < size;) {
        // A sparse source's holes are skipped, not read: gigabytes of them take long.
        const off_t data = ::lseek(file->fd(), static_cast<off_t>(at), SEEK_DATA);
        // SEEK_DATA returns `at` itself when `at` lies in data, which gives n = 0 and a read.
        // ENXIO means no data follows, so the rest up to `size` is one hole. Any other failure
        // also falls back to `at`, so the bytes are read. Example: data from 4096 and at = 0 gives
        // 4096 zeros, then a read from 4096.
        const std::uint64_t next = data >= 0 ? std::min(static_cast<std::uint64_t>(data), size)
                                   : errno == ENXIO ? size
                                                    : at;
        std::uint64_t n = next - at;
        if (n > 0) {
            if (auto put = PutZeros(n); !put) return put;
        } else {
            // Up to 1 MiB is read; a piece may run into a later hole, whose zeros are then read
            // and written like data.
            n = std::min<std::uint64_t>(buffer.size(), size - at);
            const std::span piece(buffer.data(), static_cast<std::size_t>(n));
            if (auto read = file->ReadAt(at, piece); !read) return read;
            if (auto put = Put(piece); !put) return put;
        }
        // advance is told every step's length, whether it was a hole or data.
        if (advance) advance(n);
        at += n;
    }
    return {};
}

}  // namespace brinlo::test
