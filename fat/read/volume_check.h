// The whole tree of a FAT volume walked once, as fsck.fat walks it, before
// anything is written into the volume: every chain followed and marked in
// a bitmap of reached clusters, so that a chain that loops, crosses
// another or runs through a free, bad or absent cluster is found, and so
// is a folder holding one name twice or a file whose chain does not fit
// its size. Memory is one bit per cluster and the folders still to read.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "fat/block_device.h"
#include "fat/format/boot_sector.h"

namespace brinlo::fat {

// By cluster number, the clusters some entry reaches. `disputed` marks,
// by cluster number, the entries in which the FAT copies differ (empty
// when they agree): no chain may run through one. The damage found first
// comes back in Chinese, naming the path and the cluster.
std::expected<std::vector<bool>, std::string> ReachedClusters(const BlockDevice& device,
                                                              std::uint64_t offset,
                                                              const FatBootRecord& record,
                                                              const std::vector<bool>& disputed);

}  // namespace brinlo::fat
