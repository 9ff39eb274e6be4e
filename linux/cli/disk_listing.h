// What --list prints: the disks a user could mean, as lines for a person
// or as JSON for a script, and the command the likely choice needs next.
// Every name a device or a file system chose is shown sanitised: none can
// put a control character or an escape sequence on the terminal.
#pragma once

#include <string>
#include <vector>

#include "linux/device/disk_inventory.h"

namespace brinlo::linux_port {

// The command for the likely stick: the first free USB or removable disk's
// FAT partition, or that disk to lay out with --format. Empty when no disk
// is likely.
std::string NextCommand(const std::vector<ListedDisk>& disks);

// One line for each disk, its partitions indented below it, and a last
// line with NextCommand or what to do when there is none.
std::string DiskListingText(const std::vector<ListedDisk>& disks);

// The same as one JSON object, in ASCII whatever the names hold.
std::string DiskListingJson(const std::vector<ListedDisk>& disks);

}  // namespace brinlo::linux_port
