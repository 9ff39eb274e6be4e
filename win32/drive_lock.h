// One run at a time per drive, across every instance of the program: a
// named mutex per volume (see VolumeKey), whichever letter reaches it,
// held from the checks to the end of a run.
#pragma once

#include <expected>
#include <string>

#include "win32/drive_designation.h"
#include "win32/scoped_handles.h"

namespace brinlo::win32 {

class DriveLock {
public:
    // Takes the drive's mutex without waiting; the refusal says another
    // run is writing to the drive.
    static std::expected<DriveLock, std::string> Acquire(const DriveDesignation& drive);

    ~DriveLock();
    DriveLock(DriveLock&& other) noexcept = default;
    DriveLock& operator=(DriveLock&&) = delete;
    DriveLock(const DriveLock&) = delete;
    DriveLock& operator=(const DriveLock&) = delete;

private:
    explicit DriveLock(UniqueHandle mutex) : mutex_(std::move(mutex)) {}
    UniqueHandle mutex_;
};

}  // namespace brinlo::win32
