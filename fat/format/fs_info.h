// FAT32's FSInfo sector: the free cluster count and where allocation goes
// on, as hints for drivers. Built by the fresh writer, brought up to date
// by the update; both go through here.
#pragma once

#include <cstdint>
#include <span>

#include "fat/format/constants.h"

namespace brinlo::fat {

// Whether the sector says it is an FSInfo sector.
bool IsInfoSector(std::span<const std::uint8_t> sector);

// A new FSInfo sector.
Sector InfoSector(std::uint32_t free_clusters, std::uint32_t next_free);

// The two counts in an FSInfo sector, the rest of it kept.
void PutInfoCounts(std::span<std::uint8_t> sector, std::uint32_t free_clusters,
                   std::uint32_t next_free);

}  // namespace brinlo::fat
