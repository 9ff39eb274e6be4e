#include "linux/write/source_walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace brinlo::linux_port {
namespace {

SourceKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return SourceKind::kFile;
    if (S_ISDIR(mode)) return SourceKind::kFolder;
    return SourceKind::kOther;
}

// Access lists may let this process in where the bits do not.
bool Opens(const std::filesystem::path& file) {
    const std::ifstream in(file, std::ios::binary);
    return in.is_open();
}

}  // namespace

DiskWalk::DiskWalk() : user_(::geteuid()), group_(::getegid()) {
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        groups_.resize(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, groups_.data());
        groups_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
}

// One stat, following a link, gives the type, size, time and permission
// bits together; std::filesystem would take one call for each. The mode
// bits of the class this process falls in decide whether a file can be
// read; the superuser is judged like anyone else, so that a file the bits
// keep out gets opened to be sure.
SourceInfo DiskWalk::Stat(const std::filesystem::path& path, bool link) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return {.kind = KindOfFailure(std::error_code(errno, std::generic_category())),
                .link = link};
    }
    SourceInfo info{.kind = KindOf(st.st_mode),
                    .link = link,
                    .size = static_cast<std::uint64_t>(st.st_size),
                    .modified_seconds = st.st_mtim.tv_sec,
                    .modified_nanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec),
                    .device = static_cast<std::uint64_t>(st.st_dev),
                    .inode = static_cast<std::uint64_t>(st.st_ino)};
    if (info.kind != SourceKind::kFile) return info;
    bool bits_allow = false;
    if (st.st_uid == user_) {
        bits_allow = (st.st_mode & S_IRUSR) != 0;
    } else if (st.st_gid == group_ || std::ranges::find(groups_, st.st_gid) != groups_.end()) {
        bits_allow = (st.st_mode & S_IRGRP) != 0;
    } else {
        bits_allow = (st.st_mode & S_IROTH) != 0;
    }
    info.readable = bits_allow || Opens(path);
    return info;
}

SourceInfo DiskWalk::Look(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return {.kind = KindOfFailure(std::error_code(errno, std::generic_category()))};
    }
    return Stat(path, S_ISLNK(st.st_mode));
}

bool DiskWalk::List(const std::filesystem::path& folder, const Visit& visit) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::string& native = entry.path().native();
        ListedEntry listed{
            std::string_view(native).substr(native.rfind('/') + 1), entry.path(), {}};
        // The listing's type, where the file system gives one: a plain
        // folder needs no stat.
        std::error_code type_error;
        const bool link = entry.is_symlink(type_error);
        bool folder_entry = false;
        if (!type_error && !link) folder_entry = entry.is_directory(type_error);
        if (type_error) {
            listed.info.kind = KindOfFailure(type_error);
        } else if (folder_entry) {
            listed.info.kind = SourceKind::kFolder;
        } else {
            listed.info = Stat(entry.path(), link);
        }
        visit(listed);
    }
    return !error;
}

std::optional<std::filesystem::path> DiskWalk::Resolve(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return target;
}

}  // namespace brinlo::linux_port
