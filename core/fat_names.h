// The long-name rules of FAT for one path component, as Windows applies
// them. Names are UTF-8 bytes as the system gives them; "." and ".." never
// come here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brinlo {

enum class NameFault {
    kNone,
    kEmpty,
    kNotUtf8,
    kForbiddenCharacter,  // " * / : < > ? \ | or a control character
    kReservedDevice,      // CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension
    kTrailingDotOrBlank,
    kTooLong,  // over 255 UTF-16 units
};

// The first fault found, checked in this order: empty, forbidden character,
// reserved device, trailing dot or blank, not UTF-8, too long.
NameFault CheckFatName(std::string_view name);

// The UTF-16 units the name takes in long-name records. A malformed byte
// counts as one unit, as it would once replaced.
std::size_t Utf16Units(std::string_view utf8);

// The key under which FAT sees two names in one folder as the same: no
// trailing dots or blanks, upper-cased as Windows compares long names.
// Equal keys are a clash.
std::string FatCompareKey(std::string_view utf8);
// The same key appended to `out`, for callers that keep many in one buffer.
void AppendFatCompareKey(std::string& out, std::string_view utf8);

// 32-byte directory records the name takes: the short entry and the
// long-name records, counted even where a short name alone would do.
std::uint32_t DirectoryEntriesFor(std::string_view utf8);

}  // namespace brinlo
