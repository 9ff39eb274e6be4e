// What the FAT engine reads and writes through: bytes at an offset of a
// file or device, its size, and a way to make writes last. The platform
// supplies it (a descriptor on Linux); tests use memory.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace brinlo::fat {

class BlockDevice {
public:
    virtual ~BlockDevice() = default;
    // Exactly `out.size()` bytes from `offset`, or why not, in the user's
    // words; reading past the end is an error.
    virtual std::expected<void, std::string> ReadAt(std::uint64_t offset,
                                                    std::span<std::uint8_t> out) const = 0;
    virtual std::expected<void, std::string> WriteAt(std::uint64_t offset,
                                                     std::span<const std::uint8_t> bytes) = 0;
    virtual std::expected<std::uint64_t, std::string> Size() const = 0;
    // Everything written so far is on the medium.
    virtual std::expected<void, std::string> Sync() = 0;
    // How the user knows it, for messages.
    virtual const std::string& Name() const = 0;
};

}  // namespace brinlo::fat
