// The source tree's files as the FAT engine learns of them on Linux.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "fat/fresh/fat_writer.h"
#include "fat/source_reader.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {

// The words for a source that could not be read, and why.
std::string SourceUnreadableText(const std::filesystem::path& source, int error);

// `source` opened to be copied: a link is followed only where the walk
// followed it, and the file opened must be the one the walk saw, so that
// nothing swapped in since the plan is copied; the refusal names it. A
// pipe put in its place does not hold the run.
std::expected<UniqueFd, std::string> OpenSource(const std::filesystem::path& source,
                                                const SourceIdentity& seen);
// The same for `name` in the folder open as `folder`, which spares the
// lookup of the whole path; `source` names it.
std::expected<UniqueFd, std::string> OpenSourceAt(int folder, const char* name,
                                                  const std::filesystem::path& source,
                                                  const SourceIdentity& seen);

// Size and modification time from one stat.
std::expected<fat::SourceFacts, std::string> InspectSource(const std::filesystem::path& source);

// Exactly `size` bytes of `source` handed to `chunk`. What is no longer a
// regular file of that size is refused, and nothing waits on a pipe that
// took a file's place; a stop asked for ends the reading between chunks.
std::expected<void, std::string> ReadSource(const std::filesystem::path& source,
                                            const SourceIdentity& seen, std::uint64_t size,
                                            const fat::SourceChunk& chunk);

// `source` read whole as ReadSource reads it, for the plan: what the plan
// reads of the tree is then the file the copy will write.
std::expected<std::string, std::string> ReadWholeSource(const std::filesystem::path& source,
                                                        const SourceIdentity& seen,
                                                        std::uint64_t size);

}  // namespace brinlo::linux_port
