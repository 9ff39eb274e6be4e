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

// A file the stream will be asked to put, told beforehand.
struct UpcomingFile {
    std::filesystem::path source;
    SourceIdentity seen;
    std::uint64_t size = 0;
};
// Fills the next one, or says there is none.
using NextUpcoming = std::function<bool(UpcomingFile& file)>;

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
    // The files PutFile will get, in that order, so that the stream may
    // read them ahead; `next` is asked from other threads, one call at a
    // time, until ReadAhead({}) or Finish. Where the stream does not read
    // ahead, this does nothing.
    virtual void ReadAhead(NextUpcoming next) { (void)next; }
    // Everything put is on the medium.
    virtual std::expected<void, std::string> Finish() = 0;
};

}  // namespace brinlo::fat
