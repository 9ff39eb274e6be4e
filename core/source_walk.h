// The walk of a source tree as the platform's file system gives it: what
// each entry of a folder is, learnt from as few queries as the system
// allows. Each platform provides one (linux/write/source_walk,
// win32/source_walk); the layout applies FAT's rules to what it yields and
// never asks the disk itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

namespace brinlo {

enum class SourceKind {
    kFile,
    kFolder,
    kOther,       // there, but neither: a device, a pipe, a socket
    kGone,        // not there, or a link that leads nowhere or round in a loop
    kUnreadable,  // the system would not say what it is
};

// Which file the walk saw, so that the file opened to be copied can be told
// to be that one and no other put in its place since: its device and inode
// numbers, links followed (both 0 where the platform gives none), and
// whether the walk reached it through a symbolic link it was allowed to follow.
struct SourceIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool link = false;

    bool known() const { return device != 0 || inode != 0; }
};

// What the walk learns of an entry, links followed.
struct SourceInfo {
    SourceKind kind = SourceKind::kGone;
    bool link = false;  // the entry itself is a symbolic link
    std::uint64_t size = 0;
    // 0 where the walk did not read it (folders, and files on Windows).
    std::int64_t modified_seconds = 0;
    std::uint32_t modified_nanoseconds = 0;
    // Whether this process can open the file; files only.
    bool readable = true;
    // Files only, 0 where the walk did not read them.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// One entry of a folder being listed, valid during the call that gets it.
struct ListedEntry {
    std::string_view name;  // UTF-8, or the bytes the system gave where it is not
    const std::filesystem::path& path;
    SourceInfo info;
};

class SourceWalk {
public:
    using Visit = std::function<void(const ListedEntry&)>;

    virtual ~SourceWalk() = default;

    // What `path` is, as the steps name it.
    virtual SourceInfo Look(const std::filesystem::path& path) = 0;

    // Each entry of `folder` in directory order; `visit` may list the
    // folders it meets. False when the folder could not be listed to its end.
    virtual bool List(const std::filesystem::path& folder, const Visit& visit) = 0;

    // Where `path` leads with every link resolved; nothing when it leads nowhere.
    virtual std::optional<std::filesystem::path> Resolve(const std::filesystem::path& path) = 0;
};

// How a walk's failed query reads: what is gone or unsupported is no file
// or folder, anything else could not be read.
SourceKind KindOfFailure(const std::error_code& error);

}  // namespace brinlo
