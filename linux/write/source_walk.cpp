#include "linux/write/source_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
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
bool Opens(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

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
SourceInfo DiskWalk::Stat(int folder, const char* name, bool link) const {
    struct stat st {};
    if (::fstatat(folder, name, &st, 0) != 0) {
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
    info.readable = bits_allow || Opens(folder, name);
    return info;
}

SourceInfo DiskWalk::Look(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return {.kind = KindOfFailure(std::error_code(errno, std::generic_category()))};
    }
    return Stat(AT_FDCWD, path.c_str(), S_ISLNK(st.st_mode));
}

// The folder's own descriptor serves every entry: a stat by name within it
// spares the lookup of the whole path, which on a deep tree of small files
// costs more than the stat.
bool DiskWalk::List(const std::filesystem::path& folder, const Visit& visit) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::unique_ptr<DIR, CloseDir> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::filesystem::path path;
    while (true) {
        errno = 0;
        const dirent* found = ::readdir(dir.get());
        if (found == nullptr) return errno == 0;
        const std::string_view name(found->d_name);
        if (name == "." || name == "..") continue;
        path = folder / name;
        ListedEntry listed{
            std::string_view(path.native()).substr(path.native().size() - name.size()), path, {}};
        // The listing's type, where the file system gives one: a plain
        // folder needs no stat.
        unsigned char type = found->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                listed.info.kind = KindOfFailure(std::error_code(errno, std::generic_category()));
                visit(listed);
                continue;
            }
            type = static_cast<unsigned char>(IFTODT(st.st_mode));
        }
        if (type == DT_DIR) {
            listed.info.kind = SourceKind::kFolder;
        } else {
            listed.info = Stat(fd, found->d_name, type == DT_LNK);
        }
        visit(listed);
    }
}

std::optional<std::filesystem::path> DiskWalk::Resolve(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return target;
}

}  // namespace brinlo::linux_port
