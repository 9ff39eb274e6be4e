#include "linux/device/write_behind.h"

#include <fcntl.h>

namespace brinlo::linux_port {
namespace {

constexpr std::uint64_t kStretch = 8 << 20;

}  // namespace

void WriteBehind::Written(std::uint64_t begin, std::uint64_t end) {
    if (begin != end_) started_ = waited_ = begin;
    end_ = end;
    if (end - started_ < kStretch) return;
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(end - started_),
                      SYNC_FILE_RANGE_WRITE);
    if (waited_ < started_) {
        const auto from = static_cast<off_t>(waited_);
        const auto length = static_cast<off_t>(started_ - waited_);
        ::sync_file_range(fd_, from, length,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        // Written and clean: the page cache need not keep it.
        ::posix_fadvise(fd_, from, length, POSIX_FADV_DONTNEED);
        waited_ = started_;
    }
    started_ = end;
}

}  // namespace brinlo::linux_port
