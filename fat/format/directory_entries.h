// Folder contents as FAT stores them: 32-byte entries, each long name in
// UTF-16 records just before its short entry, times in local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "fat/format/constants.h"
#include "fat/format/entry_fields.h"
#include "fat/format/short_names.h"

namespace brinlo::fat {

// The local time of `seconds`, held to the years FAT can show (1980-2107).
FatTime ToFatTime(std::time_t seconds, long nanoseconds = 0);

// The name in UTF-16 units when FAT can keep it as a long name; else why not.
std::expected<std::u16string, std::string> LongNameUnits(std::string_view utf8);
// The same into `units`, whose room is reused from name to name.
std::expected<void, std::string> LongNameUnitsInto(std::string_view utf8, std::u16string& units);
// The same, counting the units without keeping them.
std::expected<std::size_t, std::string> LongNameUnitCount(std::string_view utf8);

struct FatDirEntry {
    std::u16string long_name;  // empty when the short name says it all
    ShortName short_name{};
    std::uint8_t attributes = kAttrArchive;
    std::uint32_t first_cluster = 0;
    std::uint32_t size = 0;
    FatTime time;
};

// How many 32-byte entries a name takes.
std::size_t EntrySlots(std::size_t long_name_units);

// Appends the entry, long-name records first.
void AppendEntry(std::vector<std::uint8_t>& folder, const FatDirEntry& entry);

// "." and ".." of a folder; `parent` is 0 for the root.
void AppendDots(std::vector<std::uint8_t>& folder, std::uint32_t self, std::uint32_t parent,
                FatTime time);

}  // namespace brinlo::fat
