/*
 * Tracks how far a forward run of writes has got. Every 8 MiB it starts write-back of the new
 * stretch, then waits for the previous one and drops it from the page cache, except for ranges
 * registered with Keep.
 */
#include "linux/device/write_behind.h"

#include <fcntl.h>

namespace brinlo::linux_port {
namespace {

constexpr std::uint64_t kStretch = 8 << 20;
// Shorter stretches between kept ranges stay in the cache too: each drop
// costs a call, and the cache little.
constexpr std::uint64_t kShortestDrop = 64 << 10;

}  // namespace

void WriteBehind::Keep(std::uint64_t begin, std::uint64_t end) {
    if (begin >= end) return;
    // A range that begins where the last one ended extends it, so contiguous Keep calls stay one
    // entry.
    if (!kept_.empty() && kept_.back().second == begin) {
        kept_.back().second = end;
    } else {
        kept_.emplace_back(begin, end);
    }
}

void WriteBehind::Drop(std::uint64_t from, std::uint64_t to) {
    const auto drop = [&](std::uint64_t begin, std::uint64_t end) {
        if (end > begin + kShortestDrop) {
            ::posix_fadvise(fd_, static_cast<off_t>(begin), static_cast<off_t>(end - begin),
                            POSIX_FADV_DONTNEED);
        }
    };
    // Kept ranges that end by `to` are done and erased; one reaching past `to` stays for the next
    // Drop.
    std::size_t passed = 0;
    for (const auto& [begin, end] : kept_) {
        if (begin >= to) break;
        if (end > from) {
            drop(from, begin);
            from = end;
        }
        if (end <= to) ++passed;
    }
    drop(from, to);
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(passed));
}

void WriteBehind::Written(std::uint64_t begin, std::uint64_t end) {
    if (begin != end_) started_ = waited_ = begin;
    end_ = end;
    // Example from 0: reaching 8 MiB starts write-back of [0, 8 MiB). Reaching 16 MiB starts [8,
    // 16 MiB), then waits for and drops [0, 8 MiB).
    if (end - started_ < kStretch) return;
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(end - started_),
                      SYNC_FILE_RANGE_WRITE);
    if (waited_ < started_) {
        const auto from = static_cast<off_t>(waited_);
        const auto length = static_cast<off_t>(started_ - waited_);
        ::sync_file_range(
            fd_, from, length,
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        // Written and clean: the page cache need not keep it.
        Drop(waited_, started_);
        waited_ = started_;
    }
    started_ = end;
}

}  // namespace brinlo::linux_port
