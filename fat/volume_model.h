// What the engine knows of an existing volume while it plans and writes
// into it: the FAT, the folders it has read, where allocation stands, and
// what the plan found out for the writing to go by.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fat/allocation_table.h"
#include "fat/directory_table.h"
#include "fat/fat_directory.h"

namespace brinlo::fat {

struct VolumeModel {
    AllocationTable table;
    std::unordered_map<std::string, DirectoryTable> folders;  // by drive-path key
    std::uint32_t cursor = 2;
    std::uint64_t free = 0;       // clusters free now
    std::uint64_t allocated = 0;  // clusters taken, those that were not there included
    std::uint64_t released = 0;   // clusters of replaced contents given back
    std::uint64_t shortfall = 0;  // clusters that were not there to take
    // Files the volume already holds as the source has them, by key.
    std::unordered_set<std::string> unchanged;
    // Each part's files' times, in order, as the plan found them.
    std::vector<std::vector<FatTime>> times;
};

}  // namespace brinlo::fat
