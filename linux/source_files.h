// The source tree's files as the FAT engine learns of them on Linux.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "fat/fat_writer.h"

namespace brinlo::linux_port {

// Size and modification time from one stat.
std::expected<fat::SourceFacts, std::string> InspectSource(const std::filesystem::path& source);

}  // namespace brinlo::linux_port
