/*
 * Creates the image file for a new volume. Open only checks the size and that the name is free;
 * Create makes a sized file with no visible name; Complete gives it the name; Finish removes a
 * fallback file that never got one. hidden_ records which way Create went, and an empty hidden_
 * means the O_TMPFILE way.
 */
#include "linux/write/new_image.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "core/byte_units.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

fs::path FolderOf(const std::string& name) {
    // A bare "disk.img" has no parent, so the current folder is used, while "/mnt/a/disk.img"
    // gives "/mnt/a".
    const fs::path parent = fs::path(name).parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

std::expected<void, std::string> NewImage::Open() {
    if (bytes_ < kSmallestFreshDisk) {
        return std::unexpected(FormatText(
            Tr(texts::kBadImageSize),
            {{"size", FormatBytes(bytes_)}, {"minimum", FormatBytes(kSmallestFreshDisk)}}));
    }
    struct stat st {};
    // This uses lstat, so a dangling symbolic link or any other entry under the name also counts
    // as taken.
    if (::lstat(name_.c_str(), &st) == 0) {
        return std::unexpected(FormatText(Tr(texts::kTargetExists), {{"target", name_}}));
    }
    return {};
}

std::string NewImage::Describe() const {
    return FormatText(Tr(texts::kSummaryNew), {{"target", name_}, {"size", FormatBytes(bytes_)}});
}

// An unnamed file in the target's folder, so the final link is on the same
// file system; a hidden name where O_TMPFILE is not supported.
std::expected<void, std::string> NewImage::Create() {
    const auto fail = [&](int error) {
        return std::unexpected(FormatText(Tr(texts::kImageNotCreated),
                                          {{"target", name_}, {"reason", std::strerror(error)}}));
    };
    const fs::path folder = FolderOf(name_);
    UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644));
    // These errors mean the folder's file system cannot make an unnamed file. Any other failure,
    // such as a missing folder or no permission, goes straight to the error below.
    if (!fd && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::random_device random;
        // O_EXCL refuses a file that already exists. Only a name clash leads to another random
        // suffix, up to 16 names in all.
        for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
            std::string hidden_name(1, '.');
            hidden_name.append(fs::path(name_).filename().string());
            hidden_name.append(".brinlo-");
            hidden_name.append(std::to_string(random()));
            hidden_ = folder / hidden_name;
            fd.reset(::open(hidden_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            if (!fd && errno != EEXIST) break;
        }
        if (!fd) hidden_.clear();
    }
    if (!fd) return fail(errno);
    // The size is rounded down to whole 512-byte sectors, so 36,700,200 bytes gives a file of
    // 36,700,160.
    if (::ftruncate(fd.get(), static_cast<off_t>(bytes_ / 512 * 512)) != 0) {
        const int error = errno;
        // An unnamed file needs no removal, because closing its descriptor drops it.
        if (!hidden_.empty()) ::unlink(hidden_.c_str());
        hidden_.clear();
        return fail(error);
    }
    auto target = Target::AdoptNewImage(std::move(fd), name_);
    if (!target) return std::unexpected(std::move(target.error()));
    target_.emplace(std::move(*target));
    return {};
}

// Neither way replaces a file that appeared under the name meanwhile.
std::expected<void, std::string> NewImage::Complete() {
    int linked = -1;
    if (hidden_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(target_->fd());
        // Linking the descriptor's /proc entry with AT_SYMLINK_FOLLOW gives the unnamed file its
        // name. linkat fails with EEXIST rather than replacing an existing entry.
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name_.c_str(), AT_SYMLINK_FOLLOW);
    } else {
        linked = ::renameat2(AT_FDCWD, hidden_.c_str(), AT_FDCWD, name_.c_str(), RENAME_NOREPLACE);
    }
    if (linked != 0) {
        if (errno == EEXIST) {
            return std::unexpected(FormatText(Tr(texts::kTargetExists), {{"target", name_}}));
        }
        return std::unexpected(FormatText(Tr(texts::kImageNotCreated),
                                          {{"target", name_}, {"reason", std::strerror(errno)}}));
    }
    hidden_.clear();
    // Finish checks this flag, so a named image is kept.
    named_ = true;
    return {};
}

std::string NewImage::State() const {
    return FormatText(Tr(texts::kStateNewImage), {{"target", name_}});
}

void NewImage::Finish() {
    // An image that did not get its name is of no use to anyone; an
    // unnamed one goes with its descriptor.
    if (!named_ && !hidden_.empty()) ::unlink(hidden_.c_str());
    hidden_.clear();
}

}  // namespace brinlo::linux_port
