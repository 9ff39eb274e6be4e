// How the engine learns of and reads source files: the platform opens
// them as it must (no blocking on what is not a file, no file that changed
// since it was planned) and hands their bytes over in order.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "core/drive_layout.h"
#include "fat/format/directory_entries.h"

namespace brinlo::fat {

// What the engine needs to know of a source file before planning it.
struct SourceFacts {
    std::uint64_t size = 0;
    std::int64_t seconds = 0;  // last modified, since the epoch
    long nanoseconds = 0;
};
// The platform's way to learn them; the refusal names the file and why.
using SourceInspector =
    std::function<std::expected<SourceFacts, std::string>(const std::filesystem::path& source)>;

using SourceChunk = std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>;

// Exactly `size` bytes of `source`, chunk by chunk, or why not; refused
// before any byte is handed over where the file opened is not the one `seen`.
using SourceReader = std::function<std::expected<void, std::string>(
    const std::filesystem::path& source, const SourceIdentity& seen, std::uint64_t size,
    const SourceChunk& chunk)>;

// The words for a source that is no longer the size it was planned at.
std::string SourceChangedText(const std::filesystem::path& source, std::uint64_t planned,
                              std::uint64_t now);

// An entry's time as the walk's one stat found it, else asked of its
// source below `root` now; then a file that is not the size planned is
// refused. The copy checks the size where the walk gave the time.
std::expected<FatTime, std::string> SourceTime(const DriveEntry& entry,
                                               const std::filesystem::path& root,
                                               const SourceInspector& inspect);

}  // namespace brinlo::fat
