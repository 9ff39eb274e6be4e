// A block device held in memory: a volume planned or checked without a
// file, and the engine's tests.
#pragma once

#include <vector>

#include "fat/block_device.h"

namespace brinlo::fat {

class MemoryBlockDevice final : public BlockDevice {
public:
    explicit MemoryBlockDevice(std::vector<std::uint8_t> bytes, std::string name = "memory")
        : bytes_(std::move(bytes)), name_(std::move(name)) {}

    std::expected<void, std::string> ReadAt(std::uint64_t offset,
                                            std::span<std::uint8_t> out) const override;
    std::expected<void, std::string> WriteAt(std::uint64_t offset,
                                             std::span<const std::uint8_t> bytes) override;
    std::expected<std::uint64_t, std::string> Size() const override { return bytes_.size(); }
    std::expected<void, std::string> Sync() override { return {}; }
    const std::string& Name() const override { return name_; }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::string name_;
};

}  // namespace brinlo::fat
