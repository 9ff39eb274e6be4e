#include "linux/write/source_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstring>

#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/source_reader.h"
#include "linux/helpers/interrupts.h"
#include "linux/linux_texts.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {
namespace {

// Large enough for the disk, small enough to stop within a moment.
constexpr std::uint64_t kReadChunk = 1 << 20;

}  // namespace

std::string SourceUnreadableText(const std::filesystem::path& source, int error) {
    return FormatText(Tr(fat::texts::kFatSourceUnreadable),
                      {{"path", source.string()}, {"reason", std::strerror(error)}});
}

std::expected<UniqueFd, std::string> OpenSource(const std::filesystem::path& source,
                                                const SourceIdentity& seen) {
    return OpenSourceAt(AT_FDCWD, source.c_str(), source, seen);
}

std::expected<UniqueFd, std::string> OpenSourceAt(int folder, const char* name,
                                                  const std::filesystem::path& source,
                                                  const SourceIdentity& seen) {
    const auto swapped = [&] {
        return std::unexpected(FormatText(Tr(texts::kSourceSwapped), {{"path", source.string()}}));
    };
    // Without a walk's record (a file the run adds itself) the path is all there is.
    const int no_follow = seen.known() && !seen.link ? O_NOFOLLOW : 0;
    UniqueFd fd(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | no_follow));
    if (!fd)
        return errno == ELOOP && no_follow != 0
                   ? swapped()
                   : std::unexpected(SourceUnreadableText(source, errno));
    if (!seen.known()) return fd;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(SourceUnreadableText(source, errno));
    if (static_cast<std::uint64_t>(st.st_dev) != seen.device ||
        static_cast<std::uint64_t>(st.st_ino) != seen.inode) {
        return swapped();
    }
    return fd;
}

std::expected<fat::SourceFacts, std::string> InspectSource(const std::filesystem::path& source) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        return std::unexpected(SourceUnreadableText(source, errno));
    }
    return fat::SourceFacts{static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec,
                            st.st_mtim.tv_nsec};
}

std::expected<void, std::string> ReadSource(const std::filesystem::path& source,
                                            const SourceIdentity& seen, std::uint64_t size,
                                            const fat::SourceChunk& chunk) {
    const auto unreadable = [&](int error) {
        return std::unexpected(SourceUnreadableText(source, error));
    };
    const auto changed = [&](std::uint64_t now) {
        return std::unexpected(fat::SourceChangedText(source, size, now));
    };
    const auto opened = OpenSource(source, seen);
    if (!opened) return std::unexpected(opened.error());
    const UniqueFd& fd = *opened;
    // A file that fits one read needs no stat: the read of one byte more
    // than planned shows a changed size, and a pipe (opened without
    // waiting) reads empty, a folder fails.
    if (size >= kReadChunk) {
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return unreadable(errno);
        if (!S_ISREG(st.st_mode)) return unreadable(EINVAL);
        if (static_cast<std::uint64_t>(st.st_size) != size) {
            return changed(static_cast<std::uint64_t>(st.st_size));
        }
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    // Small files in one read, one byte more than planned so growth shows.
    // One buffer for every file: a large one made per file would cost a
    // mapping and its page faults each time.
    thread_local std::vector<std::uint8_t> held;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, kReadChunk));
    if (held.size() < wanted) held.resize(wanted);
    const std::span<std::uint8_t> buffer(held.data(), wanted);
    std::uint64_t done = 0;
    while (true) {
        if (InterruptSignal() != 0)
            return std::unexpected(std::string(::strsignal(InterruptSignal())));
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unreadable(errno);
        if (n == 0) break;
        done += static_cast<std::uint64_t>(n);
        if (done > size) return changed(done);
        if (auto passed =
                chunk(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
            !passed) {
            return passed;
        }
        // A regular file reads short only at its end: one call, as a rule.
        if (static_cast<std::size_t>(n) < buffer.size()) break;
    }
    if (done != size) return changed(done);
    return {};
}

std::expected<std::string, std::string> ReadWholeSource(const std::filesystem::path& source,
                                                        const SourceIdentity& seen,
                                                        std::uint64_t size) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    auto read =
        ReadSource(source, seen, size,
                   [&](std::span<const std::uint8_t> piece) -> std::expected<void, std::string> {
                       bytes.append(piece.begin(), piece.end());
                       return {};
                   });
    if (!read) return std::unexpected(std::move(read.error()));
    return bytes;
}

}  // namespace brinlo::linux_port
