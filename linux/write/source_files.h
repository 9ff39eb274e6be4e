// The source tree's files as the FAT engine learns of them on Linux.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "fat/fresh/fat_writer.h"
#include "fat/source_reader.h"

namespace brinlo::linux_port {

// Size and modification time from one stat.
std::expected<fat::SourceFacts, std::string> InspectSource(const std::filesystem::path& source);

// Exactly `size` bytes of `source` handed to `chunk`. What is no longer a
// regular file of that size is refused, and nothing waits on a pipe that
// took a file's place; a stop asked for ends the reading between chunks.
std::expected<void, std::string> ReadSource(const std::filesystem::path& source, std::uint64_t size,
                                            const fat::SourceChunk& chunk);

}  // namespace brinlo::linux_port
