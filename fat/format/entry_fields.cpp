/*
 * Reads and writes the fields of a 32-byte short entry that follow its name, at the offsets fixed
 * in constants.h.
 */
#include "fat/format/entry_fields.h"

#include "core/little_endian.h"

namespace brinlo::fat {

EntryFields ReadEntryFields(DirEntryBytes entry, bool fat32) {
    // On FAT32 the high half joins the low one: 0x0001 and 0x0002 give cluster 0x00010002.
    const std::uint32_t high = fat32 ? Le16(entry, kEntryClusterHigh) : 0;
    return {.attributes = entry[kEntryAttributes],
            .first_cluster = (high << 16) | Le16(entry, kEntryClusterLow),
            .size = Le32(entry, kEntryFileSize),
            .modified = {.date = static_cast<std::uint16_t>(Le16(entry, kEntryModifiedDate)),
                         .time = static_cast<std::uint16_t>(Le16(entry, kEntryModifiedTime)),
                         .centiseconds = 0}};
}

bool IsLongNameRecord(DirEntryBytes entry) {
    // The top two bits are not part of it.
    return (entry[kEntryAttributes] & 0x3F) == kAttrLongName;
}

void PutEntryContents(std::span<std::uint8_t, kDirEntryBytes> entry, std::uint32_t first_cluster,
                      std::uint32_t size, FatTime time) {
    std::uint8_t* at = entry.data();
    // Creation, access and change all take `time`; the access field keeps only the date.
    Put16(at + kEntryCreatedTime, time.time);
    Put16(at + kEntryCreatedDate, time.date);
    Put16(at + kEntryAccessedDate, time.date);
    Put16(at + kEntryClusterHigh, first_cluster >> 16);
    Put16(at + kEntryModifiedTime, time.time);
    Put16(at + kEntryModifiedDate, time.date);
    Put16(at + kEntryClusterLow, first_cluster & 0xFFFF);
    Put32(at + kEntryFileSize, size);
}

}  // namespace brinlo::fat
