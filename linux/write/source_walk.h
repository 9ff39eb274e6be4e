// The source tree walked on Linux: the listing gives each entry's type, so
// a folder costs no query and a file or a link one stat, which tells its
// type, size, time and permission bits together; only a file the bits
// keep out is opened to be sure. Folders met on the way are listed and
// their entries asked about on a few threads ahead of the walk, which
// then takes each listing in its own order, as if it had made it itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

#include "core/source_walk.h"

namespace brinlo::linux_port {

class DiskWalk final : public SourceWalk {
public:
    DiskWalk();
    ~DiskWalk() override;
    DiskWalk(const DiskWalk&) = delete;
    DiskWalk& operator=(const DiskWalk&) = delete;

    SourceInfo Look(const std::filesystem::path& path) override;
    bool List(const std::filesystem::path& folder, const Visit& visit) override;
    std::optional<std::filesystem::path> Resolve(const std::filesystem::path& path) override;

    // One folder's entries in directory order, names end to end.
    struct Listing {
        struct Entry {
            std::uint32_t name_at;
            std::uint32_t name_size;
            SourceInfo info;
        };
        std::string names;
        std::vector<Entry> entries;
        bool complete = false;  // listed to its end
    };

private:
    // What one stat, following links, tells of `name` in `folder` (a
    // descriptor, or AT_FDCWD for a whole path).
    SourceInfo Stat(int folder, const char* name, bool link) const;
    Listing ListNow(const std::string& folder) const;

    // The listing of `folder`: a helper's, waited for if it is under way,
    // else made now.
    Listing Take(const std::string& folder);
    // The plain folders of a listing at `order` in the walk, which the
    // walk will list next.
    void Offer(const std::string& folder, const std::string& order, const Listing& listing);
    void Help();

    // The process's identity, read once for the whole walk.
    uid_t user_;
    gid_t group_;
    std::vector<gid_t> groups_;

    enum class State { kQueued, kRunning, kDone };
    struct Pending {
        State state = State::kQueued;
        std::string order;  // its place in the walk
        Listing listing;
    };
    std::mutex mutex_;
    std::condition_variable more_work_;
    std::condition_variable done_;
    std::map<std::string, std::string> queue_;  // folders by their place in the walk
    std::unordered_map<std::string, Pending> pending_;
    std::size_t held_ = 0;         // entries listed ahead and not yet taken
    std::uint32_t next_root_ = 0;  // counts down: the latest comes first
    bool stopping_ = false;
    // Who is asleep, so that a change wakes only those it concerns.
    bool waiting_ = false;  // the walk, for a helper's listing
    int idle_ = 0;          // helpers, for a folder to list
    std::vector<std::thread> helpers_;
};

}  // namespace brinlo::linux_port
