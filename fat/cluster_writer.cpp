/*
 * Gathers writes that follow one another on the device into one buffer of at most kWriteBuffer
 * bytes. The buffer goes out at offset_ + at_ when a write does not continue it or when Flush is
 * called, so callers must Flush at the end.
 */
#include "fat/cluster_writer.h"

namespace brinlo::fat {

std::expected<void, std::string> ClusterWriter::Put(std::uint64_t at,
                                                    std::span<const std::uint8_t> bytes) {
    const bool joins = !buffer_.empty() && at == at_ + buffer_.size() &&
                       buffer_.size() + bytes.size() <= kWriteBuffer;
    if (!joins) {
        if (auto flushed = Flush(); !flushed) return flushed;
        at_ = at;
    }
    // A write of kWriteBuffer bytes or more skips the buffer, which the flush above has already
    // emptied.
    if (bytes.size() >= kWriteBuffer) return device_.WriteAt(offset_ + at, bytes);
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return {};
}

std::expected<void, std::string> ClusterWriter::Flush() {
    if (buffer_.empty()) return {};
    auto written = device_.WriteAt(offset_ + at_, buffer_);
    buffer_.clear();
    return written;
}

}  // namespace brinlo::fat
