// Several targets of one run must be several storages: the same device
// under two names, a disk and its partition, or an image and a loop device
// over it would be written twice at once. Found by identity, before any
// target is opened, so both names are refused together and nothing is
// written to either.
#pragma once

#include <string>
#include <vector>

#include "linux/system_paths.h"

namespace brinlo::linux_port {

// For each of `names`, why it is refused as another's storage, or empty.
// With `same_disk_too` (--mbr writes the disk's boot record) two
// partitions of one disk are one storage as well.
std::vector<std::string> SharedStorageRefusals(const std::vector<std::string>& names,
                                               const SystemPaths& system, bool same_disk_too);

}  // namespace brinlo::linux_port
