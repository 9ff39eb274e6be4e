// Who else has a storage open, found by what it is (a device number, or a
// file's device and inode) and never by a name: every program's open
// files are looked at, so a FUSE daemon serving a mount shows as well as
// an editor or a second tool.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brinlo::linux_port {

// A file by its file system and inode, or a block device by its number.
struct FileIdentity {
    std::uint64_t device = 0;  // st_dev of a file, st_rdev of a block device
    std::uint64_t inode = 0;   // 0 for a block device
    bool block = false;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what `st` describes.
FileIdentity IdentityOf(const struct stat& st);
// The identity of what `path` leads to; nothing when it cannot be seen.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);
std::optional<FileIdentity> IdentityOfFd(int fd);

struct Holder {
    pid_t pid = 0;
    std::string program;  // the process's command name
};

// Processes other than this one that hold any of `storages` open, read
// from `proc_root`/PID/fd. Processes this user may not look into are not
// seen; as root every one is.
std::vector<Holder> HoldersOf(const std::vector<FileIdentity>& storages,
                              const std::string& proc_root = "/proc");

// The same, asked again for up to `patience` while holders remain: a
// program that opened the storage only to look at it (another run about
// to refuse, a desktop's probe) is gone by then.
std::vector<Holder> LastingHoldersOf(const std::vector<FileIdentity>& storages,
                                     const std::string& proc_root = "/proc");

}  // namespace brinlo::linux_port
