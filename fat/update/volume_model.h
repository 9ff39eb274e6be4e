// What the engine knows of an existing volume while it plans and writes
// into it: the FAT, the folders it has read, where allocation stands, and
// what the plan found out for the writing to go by.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "fat/format/directory_entries.h"
#include "fat/format/short_names.h"
#include "fat/update/allocation_table.h"
#include "fat/update/directory_table.h"

namespace brinlo::fat {

// What the plan decides for a file before it is placed.
struct FileDecision {
    FatTime time;
    bool unchanged = false;  // the volume holds it as the source has it
};

// What the plan decided for one of a part's files or folders, so that the
// writing does not decide it again.
struct PlannedEntry {
    FileDecision file;     // for a file
    ShortNameChoice name;  // for an entry the folder did not have
};

struct VolumeModel {
    AllocationTable table;
    std::unordered_map<std::string, DirectoryTable> folders{};  // by drive-path key
    std::uint32_t cursor = 2;
    std::uint64_t free = 0;       // clusters free now
    std::uint64_t allocated = 0;  // clusters taken, those that were not there included
    std::uint64_t released = 0;   // clusters of replaced contents given back
    std::uint64_t shortfall = 0;  // clusters that were not there to take
    // Each part's entries, in order, as the plan found them.
    std::vector<std::vector<PlannedEntry>> planned{};
};

}  // namespace brinlo::fat
