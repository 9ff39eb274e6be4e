#include "fat/fresh/cluster_writer.h"

#include <algorithm>

namespace brinlo::fat {

std::expected<void, std::string> ClusterWriter::Put(std::uint64_t at,
                                                    std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= kDirectWrite) {
        if (auto flushed = Flush(); !flushed) return flushed;
        return device_.WriteAt(offset_ + at, bytes);
    }
    const bool joins = !buffer_.empty() && at == at_ + buffer_.size() &&
                       buffer_.size() + bytes.size() <= kWriteBuffer;
    if (!joins) {
        if (auto flushed = Flush(); !flushed) return flushed;
        at_ = at;
    }
    if (buffer_.size() + bytes.size() > buffer_.capacity()) {
        // The whole buffer in one step once pieces add up, not by doubling,
        // which would hold the old one beside the new.
        buffer_.reserve(buffer_.capacity() == 0 ? std::max(kFirstBuffer, bytes.size())
                                                : kWriteBuffer);
    }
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
