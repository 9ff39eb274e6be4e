// Writes clusters of a volume at their places, joined into large writes
// where they follow each other.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "fat/block_device.h"

namespace brinlo::fat {

// Writes that follow each other on the volume go out together, small
// files and their folders in a few large writes; anything else goes on its
// own, for a gap may hold what others own.
class ClusterWriter {
public:
    ClusterWriter(BlockDevice& device, std::uint64_t offset) : device_(device), offset_(offset) {}
    std::expected<void, std::string> Put(std::uint64_t at, std::span<const std::uint8_t> bytes);
    std::expected<void, std::string> Flush();

private:
    static constexpr std::size_t kWriteBuffer = 1 << 20;
    // Pieces this large are written as they come: copying them gains nothing.
    static constexpr std::size_t kDirectWrite = 1 << 20;
    // Room at first, for a batch of a few pieces.
    static constexpr std::size_t kFirstBuffer = 64 << 10;

    BlockDevice& device_;
    std::uint64_t offset_;
    std::uint64_t at_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace brinlo::fat
