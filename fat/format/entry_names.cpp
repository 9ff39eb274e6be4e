/*
 * Reads names back out of a folder's 32-byte slots. ForEachSlotEntry walks the slots in order and
 * hands long-name records to a LongNameParts, which rebuilds the UTF-16 name part by part. At each
 * short entry it asks Take for a name whose checksum matches that entry's ShortNameChecksum,
 * falling back to ShortNameText. Utf16ToUtf8 and OemToUtf8 turn both kinds of name into UTF-8.
 */
#include "fat/format/entry_names.h"

#include <algorithm>
#include <array>

#include "core/utf8.h"
#include "fat/format/constants.h"
#include "fat/format/oem_code_page.h"

namespace brinlo::fat {
namespace {

constexpr std::size_t kUnitsPerPart = kLongNameUnitsPerRecord;
constexpr int kMostParts = 20;  // 255 characters
constexpr std::uint8_t kLastPart = 0x40;
// Where a long-name entry keeps its 13 UTF-16 units.
constexpr std::uint8_t kLowerBase = 0x08;
constexpr std::uint8_t kLowerExtension = 0x10;

// Lowers A-Z when the case flag asks, before the trailing spaces go and the bytes are converted.
std::string NamePart(DirEntryBytes entry, std::size_t from, std::size_t length, bool lower) {
    std::string part;
    for (std::size_t i = from; i < from + length; ++i) {
        std::uint8_t c = entry[i];
        // 0x05 stands for a leading 0xE5, which would mark the entry deleted.
        if (i == 0 && c == 0x05) c = 0xE5;
        if (lower && c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
        part += static_cast<char>(c);
    }
    // On an all-space part find_last_not_of gives npos, and npos + 1 wraps to 0, erasing
    // everything.
    part.erase(part.find_last_not_of(' ') + 1);
    return OemToUtf8(part);
}

}  // namespace

std::uint8_t ShortNameChecksum(std::span<const std::uint8_t, kEntryNameBytes> name) {
    std::uint8_t sum = 0;
    for (const std::uint8_t c : name) {
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + c);
    }
    return sum;
}

std::string ShortNameText(DirEntryBytes entry) {
    const std::uint8_t flags = entry[kEntryCaseFlags];
    std::string name = NamePart(entry, 0, 8, (flags & kLowerBase) != 0);
    const std::string extension = NamePart(entry, 8, 3, (flags & kLowerExtension) != 0);
    // With flags 0x18, "README  TXT" reads as "readme.txt"; an all-space extension adds no dot.
    if (!extension.empty()) name += "." + extension;
    return name;
}

std::string Utf16ToUtf8(std::span<const char16_t> units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00U));
            ++i;
        } else if (high || low) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

void LongNameParts::Add(DirEntryBytes entry) {
    const int order = entry[kRecordOrder] & 0x1F;
    if ((entry[kRecordOrder] & kLastPart) != 0) {
        // The part stored first is the last of the name and opens a run.
        if (order == 0 || order > kMostParts) {
            Clear();
            return;
        }
        // A name of `order` parts is sized up front and padded with 0xFFFF; an opening record met
        // mid-run starts over.
        units_.assign(static_cast<std::size_t>(order) * kUnitsPerPart, 0xFFFF);
        checksum_ = entry[kRecordChecksum];
        missing_ = order;
    } else if (missing_ <= 0 || order != missing_ || entry[kRecordChecksum] != checksum_) {
        Clear();
        return;
    }
    const std::size_t base = static_cast<std::size_t>(order - 1) * kUnitsPerPart;
    for (std::size_t i = 0; i < kUnitsPerPart; ++i) {
        const std::size_t at = kLongNameUnitOffsets[i];
        units_[base + i] = static_cast<char16_t>(entry[at] | (entry[at + 1] << 8));
    }
    --missing_;
}

std::optional<std::string> LongNameParts::Take(std::uint8_t checksum) {
    // missing_ reaches 0 only after an opening record set checksum_, so the comparison is
    // meaningful.
    const bool complete = missing_ == 0 && checksum == checksum_;
    std::vector<char16_t> units = std::move(units_);
    Clear();
    if (!complete) return std::nullopt;
    // The name ends at a 0 unit, or fills its parts exactly; 0xFFFF pads.
    const auto end =
        std::find_if(units.begin(), units.end(), [](char16_t u) { return u == 0 || u == 0xFFFF; });
    // A name whose first unit ends it counts as none, and the short name is used.
    if (end == units.begin()) return std::nullopt;
    return Utf16ToUtf8(std::span<const char16_t>(units.begin(), end));
}

void LongNameParts::Clear() {
    units_.clear();
    missing_ = -1;
}

std::size_t ForEachSlotEntry(std::span<const std::uint8_t> slots,
                             const std::function<void(const SlotEntry&, DirEntryBytes)>& each) {
    constexpr std::size_t kSlot = kDirEntryBytes;
    LongNameParts long_name;
    std::size_t run_start = 0;
    std::size_t slot = 0;
    // Only whole 32-byte slots are read; a trailing partial slot is ignored.
    for (; slot * kSlot + kSlot <= slots.size(); ++slot) {
        const DirEntryBytes entry(slots.data() + slot * kSlot, kSlot);
        if (entry[0] == 0x00) break;  // no entries after this one
        if (entry[0] == kDeletedEntry) {
            long_name.Clear();
        } else if (IsLongNameRecord(entry)) {
            // The opening record comes first on disk, so its slot is where the entry's slots
            // begin.
            if ((entry[kRecordOrder] & kLastPart) != 0) run_start = slot;
            long_name.Add(entry);
        } else if ((entry[kEntryAttributes] & kAttrVolumeLabel) != 0 || entry[0] == '.') {
            long_name.Clear();  // the label, or "." and ".."
        } else {
            SlotEntry found{slot, slot, ShortNameText(entry), {}};
            if (auto name = long_name.Take(ShortNameChecksum(entry.first<kEntryNameBytes>()))) {
                found.name = std::move(*name);
                found.first_slot = run_start;
            } else {
                found.name = found.short_name;
            }
            each(found, entry);
        }
    }
    // The index of the ending slot, or the count of whole slots when none ends the folder.
    return slot;
}

}  // namespace brinlo::fat
