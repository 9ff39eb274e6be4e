// Where a new volume goes, front to back: the engine decides every byte's
// place, the platform moves the bytes (large writes, kernel copies, holes)
// and reads the source files as it may.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "core/source_walk.h"

namespace brinlo::fat {

class VolumeStream {
public:
    virtual ~VolumeStream() = default;
    virtual std::expected<void, std::string> Put(std::span<const std::uint8_t> bytes) = 0;
    virtual std::expected<void, std::string> PutZeros(std::uint64_t count) = 0;
    // Exactly `size` bytes of `source`: a file that is not that size any
    // more, is not the one `seen`, or cannot be read, is an error naming it.
    // `advance` hears each stretch of bytes put.
    virtual std::expected<void, std::string> PutFile(
        const std::filesystem::path& source, const SourceIdentity& seen, std::uint64_t size,
        const std::function<void(std::uint64_t bytes)>& advance) = 0;
    // Everything put is on the medium.
    virtual std::expected<void, std::string> Finish() = 0;
};

}  // namespace brinlo::fat
