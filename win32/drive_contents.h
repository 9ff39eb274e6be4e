// What a Windows drive holds and has room for, read through its file
// system, so no check rests on what the copy commands returned.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/fault_messages.h"
#include "core/target_fit.h"
#include "win32/drive_designation.h"

namespace brinlo::win32 {

// The file or folder at `drive_path` ("/els/server/a.txt") on the drive.
std::optional<FoundEntry> FindOnDrive(const DriveDesignation& drive, const std::string& drive_path);
EntryKind KindOnDrive(const DriveDesignation& drive, const std::string& drive_path);

// FindOnDrive for many paths of one layout, each asked of the system once:
// what a folder that is not there would hold is known without asking.
// Also gives the last-write time of the files it found.
class DriveLookup {
public:
    explicit DriveLookup(const DriveDesignation& drive) : drive_(drive) {}
    std::optional<FoundEntry> Find(const std::string& drive_path);
    // In 100 ns units since 1601, as the file system keeps it.
    std::optional<std::uint64_t> LastWriteTime(const std::string& drive_path);

private:
    struct Seen {
        bool exists = false;
        FoundEntry entry{};
        std::uint64_t written = 0;
    };
    const Seen& Look(const std::string& drive_path);

    DriveDesignation drive_;
    std::unordered_map<std::string, Seen> seen_;
};

struct DriveSpace {
    std::uint32_t cluster_bytes = 0;
    std::uint64_t free_bytes = 0;
};

// The drive's cluster size and free bytes; the system's reason when it
// cannot tell.
std::expected<DriveSpace, std::string> ReadDriveSpace(const DriveDesignation& drive);

}  // namespace brinlo::win32
