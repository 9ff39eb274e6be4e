// The read-back's last word: every copied file's bytes on the target
// against its source, the source's bytes taken from the source feed.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "core/drive_layout.h"
#include "fat/block_device.h"
#include "linux/write/source_feed.h"

namespace brinlo::linux_port {

// Every copied file's bytes on the target against its source; `progress`
// hears the bytes compared so far. Sources come from `feed`, a seat at the
// feed several targets share, else from a feed of the comparison's own;
// the seat is given up at the end.
std::expected<void, std::string> CompareContents(
    const fat::BlockDevice& device, std::uint64_t offset, const DriveLayout& layout,
    const std::function<void(std::uint64_t bytes, std::uint64_t files)>& progress,
    HeldSeat feed = {}, StopCheck stop = nullptr);

}  // namespace brinlo::linux_port
