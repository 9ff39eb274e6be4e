// A short directory entry's fields past its name: attributes, first
// cluster, size and times, read and written in this one place for the
// reader, the fresh writer and the update alike.
#pragma once

#include <cstdint>
#include <span>

#include "fat/format/constants.h"

namespace brinlo::fat {

using DirEntryBytes = std::span<const std::uint8_t, kDirEntryBytes>;

struct FatTime {
    std::uint16_t date = 0;
    std::uint16_t time = 0;         // in 2-second steps
    std::uint8_t centiseconds = 0;  // the creation time's 10 ms steps, 0 to 199
};

// What a short entry says of its file or folder.
struct EntryFields {
    std::uint8_t attributes = 0;
    std::uint32_t first_cluster = 0;
    std::uint32_t size = 0;
    FatTime modified;  // centiseconds not kept
    bool folder() const { return (attributes & kAttrFolder) != 0; }
};

// FAT12/16 keep other data in the first cluster's high half (OS/2
// extended attributes): it counts only on FAT32.
EntryFields ReadEntryFields(DirEntryBytes entry, bool fat32);

// A long-name record, not a short entry.
bool IsLongNameRecord(DirEntryBytes entry);

// Points the entry at its contents, with `time` as its creation, access
// and change time; its name, attributes and the creation time's
// centiseconds stay as they are.
void PutEntryContents(std::span<std::uint8_t, kDirEntryBytes> entry, std::uint32_t first_cluster,
                      std::uint32_t size, FatTime time);

}  // namespace brinlo::fat
