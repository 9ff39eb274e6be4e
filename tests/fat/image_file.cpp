/*
 * Wraps one descriptor, owned by the object, as the block device that the tests give the FAT
 * engine. Open chooses read-only, read-write or create from the mode and reports failures together
 * with the file's name. Reads and writes go to absolute offsets and loop until the whole span is
 * done. Failed builds each error message from errno, which the read and write loops clear before
 * every call.
 */
#include "tests/fat/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace brinlo::test {

std::expected<ImageFile, std::string> ImageFile::Open(const std::filesystem::path& image,
                                                      Mode mode) {
    // kCreate adds O_CREAT but not O_TRUNC, so reopening an existing image keeps its contents.
    const int flags = mode == Mode::kRead    ? O_RDONLY
                      : mode == Mode::kWrite ? O_RDWR
                                             : O_RDWR | O_CREAT;
    const int fd = ::open(image.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        return std::unexpected("cannot open " + image.string() + ": " + std::strerror(errno));
    }
    return ImageFile(fd, image.string());
}

// The moved-from object is left with -1, so its destructor does not close the descriptor a second
// time.
ImageFile::ImageFile(ImageFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)) {}

ImageFile::~ImageFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string ImageFile::Failed(const char* what, std::uint64_t offset) const {
    // errno 0: the file ended first.
    return std::string("cannot ") + what + " " + name_ + " at " + std::to_string(offset) + ": " +
           (errno != 0 ? std::strerror(errno) : "end of file");
}

std::expected<void, std::string> ImageFile::ReadAt(std::uint64_t offset,
                                                   std::span<std::uint8_t> out) const {
    for (std::size_t done = 0; done < out.size();) {
        // errno is cleared so that a read returning 0 at end of file is reported as end of file,
        // not with a stale error.
        errno = 0;
        const ssize_t n =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        // A call interrupted before transferring anything is simply retried. Short transfers
        // advance done and loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(Failed("read", offset + done));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::expected<void, std::string> ImageFile::WriteAt(std::uint64_t offset,
                                                    std::span<const std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        errno = 0;
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(Failed("write", offset + done));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::expected<std::uint64_t, std::string> ImageFile::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::unexpected(Failed("measure", 0));
    return static_cast<std::uint64_t>(st.st_size);
}

std::expected<void, std::string> ImageFile::Sync() {
    if (::fsync(fd_) != 0) return std::unexpected(Failed("sync", 0));
    return {};
}

std::expected<void, std::string> ImageFile::GrowTo(std::uint64_t size) {
    const auto now = Size();
    if (!now) return std::unexpected(now.error());
    // The file is only extended, never shrunk. ftruncate fills the new bytes with zeros, usually
    // as a hole.
    if (*now < size && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        return std::unexpected(Failed("grow", size));
    }
    return {};
}

}  // namespace brinlo::test
