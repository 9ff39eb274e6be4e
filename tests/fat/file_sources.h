// A folder of the test's files as the engine's sources: its layout, and
// what a plan learns of each file, the file named when it cannot be read.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "core/drive_layout.h"
#include "fat/source_reader.h"

namespace brinlo::test {

// Every folder and file below `source`, each folder before what it holds.
DriveLayout EntriesFor(const std::filesystem::path& source);

std::expected<fat::SourceFacts, std::string> InspectFile(const std::filesystem::path& source);

}  // namespace brinlo::test
