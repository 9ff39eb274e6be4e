// Follows mcopy's "Copying NAME" lines through the list of what it copies,
// to count files and bytes without a process per file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/drive_layout.h"

namespace brinlo::linux_port {

class CopyTracker {
public:
    explicit CopyTracker(const std::vector<DriveEntry>& entries) : entries_(entries) {}

    // Counts the entry named; mcopy names them in the listed order, so the
    // search starts after the last match and skips at most a few.
    void Copying(std::string_view name);

    std::uint64_t bytes() const { return bytes_; }
    std::uint64_t files() const { return files_; }

private:
    const std::vector<DriveEntry>& entries_;
    std::size_t next_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t files_ = 0;
};

}  // namespace brinlo::linux_port
