// What a Windows drive holds and has room for, read through its file
// system, so no check rests on what the copy commands returned.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/fault_messages.h"
#include "core/target_fit.h"
#include "win32/drive_designation.h"

namespace brinlo::win32 {

// The file or folder at `drive_path` ("/els/server/a.txt") on the drive.
std::optional<FoundEntry> FindOnDrive(const DriveDesignation& drive, const std::string& drive_path);
EntryKind KindOnDrive(const DriveDesignation& drive, const std::string& drive_path);

struct DriveSpace {
    std::uint32_t cluster_bytes = 0;
    std::uint64_t free_bytes = 0;
};

// The drive's cluster size and free bytes; the system's reason when it
// cannot tell.
std::expected<DriveSpace, std::string> ReadDriveSpace(const DriveDesignation& drive);

}  // namespace brinlo::win32
