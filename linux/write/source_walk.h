// The source tree walked on Linux: the listing gives each entry's type, so
// a folder costs no query and a file or a link one stat, which tells its
// type, size, time and permission bits together; only a file the bits
// keep out is opened to be sure.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include <sys/types.h>

#include "core/source_walk.h"

namespace brinlo::linux_port {

class DiskWalk final : public SourceWalk {
public:
    DiskWalk();

    SourceInfo Look(const std::filesystem::path& path) override;
    bool List(const std::filesystem::path& folder, const Visit& visit) override;
    std::optional<std::filesystem::path> Resolve(const std::filesystem::path& path) override;

private:
    // What one stat, following links, tells of `name` in `folder` (a
    // descriptor, or AT_FDCWD for a whole path).
    SourceInfo Stat(int folder, const char* name, bool link) const;

    // The process's identity, read once for the whole walk.
    uid_t user_;
    gid_t group_;
    std::vector<gid_t> groups_;
};

}  // namespace brinlo::linux_port
