// The names in FAT directory entries: 8.3 short names with their case
// flags, and the VFAT long names stored in the entries before them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fat/format/entry_fields.h"

namespace brinlo::fat {

// A long-name record holds 13 UTF-16 units, at these byte offsets.
inline constexpr std::size_t kLongNameUnitsPerRecord = 13;
inline constexpr std::array<std::size_t, kLongNameUnitsPerRecord> kLongNameUnitOffsets{
    1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// The checksum of the 11 name bytes that long-name entries carry, tying
// them to their short entry.
std::uint8_t ShortNameChecksum(std::span<const std::uint8_t, kEntryNameBytes> name);

// "README.TXT" from the entry's name bytes. Byte 12 bits 0x08 and 0x10
// (set by Windows NT and mtools) ask for a lower-case base and extension.
// Bytes above 0x7F are read as GBK, the code page of Chinese Windows.
std::string ShortNameText(DirEntryBytes entry);

// UTF-16 (surrogate pairs joined) as UTF-8; lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::span<const char16_t> units);

// Gathers the long-name entries (attribute 0x0F) that precede a short
// entry, last part first.
class LongNameParts {
public:
    void Add(DirEntryBytes entry);
    // The long name when a complete run of parts belongs to the short entry
    // with this checksum; forgets the parts either way.
    std::optional<std::string> Take(std::uint8_t checksum);
    void Clear();

private:
    std::vector<char16_t> units_;
    std::uint8_t checksum_ = 0;
    int missing_ = -1;  // parts still to come; -1 when no run is open
};

// One file or folder entry as a folder's slots hold it.
struct SlotEntry {
    std::size_t first_slot;  // its first long-name slot, or its short one when it has none
    std::size_t slot;        // its short entry
    std::string short_name;  // as ShortNameText reads it
    std::string name;        // the long name, else the short one
};

// Every file and folder entry of a folder's slots, in order, up to the
// slot that ends the folder (a zero first byte); not deleted ones, the
// label, "." or "..". A long name counts only where it belongs to the
// entry. Returns how many slots come before that end.
std::size_t ForEachSlotEntry(std::span<const std::uint8_t> slots,
                             const std::function<void(const SlotEntry&, DirEntryBytes)>& each);

}  // namespace brinlo::fat
