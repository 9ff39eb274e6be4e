#include "linux/write/source_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <string_view>
#include <system_error>

#include "linux/unique_fd.h"

namespace brinlo::linux_port {
namespace {

// Threads that list folders ahead of the walk: the stats are the kernel's
// work, and two keep it busy while the walk plans what it has.
constexpr std::size_t kHelpers = 2;
// Entries listed ahead and not yet taken, so that a wide tree does not
// pile its listings up in memory.
constexpr std::size_t kMostHeld = 1024;
// Folders waiting to be listed before helpers are started: a small tree
// is walked sooner than threads are made.
constexpr std::size_t kFoldersForHelpers = 8;
constexpr std::size_t kListingBytes = 32 * 1024;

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

SourceKind FailureNow() { return KindOfFailure(std::error_code(errno, std::generic_category())); }

// The path of `name` in `folder`, spelt as std::filesystem joins them.
std::string Joined(const std::string& folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!folder.empty() && folder.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

// A place in the walk's order, as bytes that sort as the numbers do.
void PutOrder(char* at, std::uint32_t number) {
    for (int i = 3; i >= 0; --i) {
        at[i] = static_cast<char>(number & 0xFF);
        number >>= 8;
    }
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

DiskWalk::~DiskWalk() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    more_work_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

// One stat, following a link, gives the type, size, time and permission
// bits together; std::filesystem would take one call for each. The mode
// bits of the class this process falls in decide whether a file can be
// read; the superuser is judged like anyone else, so that a file the bits
// keep out gets opened to be sure.
SourceInfo DiskWalk::Stat(int folder, const char* name, bool link) const {
    struct stat st {};
    if (::fstatat(folder, name, &st, 0) != 0) return {.kind = FailureNow(), .link = link};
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
    if (::lstat(path.c_str(), &st) != 0) return {.kind = FailureNow()};
    return Stat(AT_FDCWD, path.c_str(), S_ISLNK(st.st_mode));
}

// The folder's own descriptor serves every entry: a stat by name within it
// spares the lookup of the whole path, which on a deep tree of small files
// costs more than the stat. The entries are read in large batches straight
// from the system, without a directory stream's own queries.
DiskWalk::Listing DiskWalk::ListNow(const std::string& folder) const {
    Listing listing;
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return listing;
    alignas(dirent64) std::array<char, kListingBytes> batch;
    while (true) {
        const ssize_t got = ::getdents64(fd.get(), batch.data(), batch.size());
        if (got <= 0) {
            listing.complete = got == 0;
            return listing;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* found = reinterpret_cast<const dirent64*>(batch.data() + at);
            at += found->d_reclen;
            const std::string_view name(found->d_name);
            if (name == "." || name == "..") continue;
            Listing::Entry entry{static_cast<std::uint32_t>(listing.names.size()),
                                 static_cast<std::uint32_t>(name.size()),
                                 {}};
            listing.names.append(name);
            // The listing's type, where the file system gives one: a plain
            // folder needs no stat.
            unsigned char type = found->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd.get(), found->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    entry.info.kind = FailureNow();
                    listing.entries.push_back(entry);
                    continue;
                }
                type = static_cast<unsigned char>(IFTODT(st.st_mode));
            }
            if (type == DT_DIR) {
                entry.info.kind = SourceKind::kFolder;
            } else {
                entry.info = Stat(fd.get(), found->d_name, type == DT_LNK);
            }
            listing.entries.push_back(entry);
        }
    }
}

DiskWalk::Listing DiskWalk::Take(const std::string& folder) {
    std::unique_lock lock(mutex_);
    const auto found = pending_.find(folder);
    if (found == pending_.end() || found->second.state == State::kQueued) {
        // Not begun: listed here, sooner than waiting for a helper. A folder
        // no helper was told of is where the walk stands now (a step's or
        // a followed link's), so what lies below it comes before anything
        // told of earlier.
        std::string order;
        if (found == pending_.end()) {
            order.resize(sizeof(std::uint32_t));
            PutOrder(order.data(), --next_root_);
        } else {
            order = std::move(found->second.order);
            pending_.erase(found);
        }
        lock.unlock();
        Listing listing = ListNow(folder);
        Offer(folder, order, listing);
        return listing;
    }
    Pending& pending = found->second;
    waiting_ = true;
    done_.wait(lock, [&pending] { return pending.state == State::kDone; });
    waiting_ = false;
    Listing listing = std::move(pending.listing);
    const bool was_full = held_ >= kMostHeld;
    held_ -= listing.entries.size();
    pending_.erase(folder);
    const bool wake = was_full && held_ < kMostHeld && idle_ > 0;
    lock.unlock();
    if (wake) more_work_.notify_all();
    return listing;
}

// The walk lists each plain folder it meets, depth first; each folder's
// place in that order is its parent's followed by its own number among
// the parent's entries, so the helpers take the one the walk will ask for
// first. Links are left to the walk, which judges them before it follows
// one.
void DiskWalk::Offer(const std::string& folder, const std::string& order, const Listing& listing) {
    std::vector<std::pair<std::string, std::string>> folders;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const Listing::Entry& entry = listing.entries[i];
        if (entry.info.kind != SourceKind::kFolder || entry.info.link) continue;
        std::string place = order;
        place.resize(order.size() + sizeof(std::uint32_t));
        PutOrder(place.data() + order.size(), static_cast<std::uint32_t>(i));
        folders.emplace_back(
            Joined(folder, std::string_view(listing.names).substr(entry.name_at, entry.name_size)),
            std::move(place));
    }
    if (folders.empty()) return;
    {
        const std::lock_guard lock(mutex_);
        if (stopping_) return;
        for (auto& [path, place] : folders) {
            const auto [added, fresh] = pending_.try_emplace(path);
            if (!fresh) continue;
            added->second.order = place;
            queue_.emplace(std::move(place), std::move(path));
        }
        if (queue_.size() < kFoldersForHelpers) return;
        while (helpers_.size() < kHelpers) helpers_.emplace_back([this] { Help(); });
        if (idle_ == 0) return;
    }
    more_work_.notify_all();
}

void DiskWalk::Help() {
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        more_work_.wait(lock,
                        [this] { return stopping_ || (!queue_.empty() && held_ < kMostHeld); });
        --idle_;
        if (stopping_) return;
        const auto next = queue_.begin();
        const std::string order = next->first;
        const std::string folder = std::move(next->second);
        queue_.erase(next);
        const auto found = pending_.find(folder);
        if (found == pending_.end() || found->second.state != State::kQueued) continue;
        Pending& pending = found->second;
        pending.state = State::kRunning;
        lock.unlock();
        Listing listing = ListNow(folder);
        Offer(folder, order, listing);
        lock.lock();
        held_ += listing.entries.size();
        pending.listing = std::move(listing);
        pending.state = State::kDone;
        if (waiting_) done_.notify_all();
    }
}

bool DiskWalk::List(const std::filesystem::path& folder, const Visit& visit) {
    const Listing listing = Take(folder.native());
    // One path for the folder's entries, its last part replaced each time,
    // which spares parsing the whole path again.
    std::filesystem::path path = folder;
    for (const Listing::Entry& entry : listing.entries) {
        const std::string_view name =
            std::string_view(listing.names).substr(entry.name_at, entry.name_size);
        if (&entry == listing.entries.data()) {
            path /= name;
        } else {
            path.replace_filename(name);
        }
        visit({std::string_view(path.native()).substr(path.native().size() - name.size()), path,
               entry.info});
    }
    return listing.complete;
}

std::optional<std::filesystem::path> DiskWalk::Resolve(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return target;
}

}  // namespace brinlo::linux_port
