// How the engine reads a source file while it writes into an existing
// volume: the platform opens it as it must (no blocking on what is not a
// file, no file that changed since it was planned) and hands its bytes
// over in order.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace brinlo::fat {

using SourceChunk = std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>;

// Exactly `size` bytes of `source`, chunk by chunk, or why not.
using SourceReader = std::function<std::expected<void, std::string>(
    const std::filesystem::path& source, std::uint64_t size, const SourceChunk& chunk)>;

}  // namespace brinlo::fat
