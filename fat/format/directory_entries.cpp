/*
 * Turns names, clusters and times into the bytes of a FAT folder. ToFatTime packs a time_t into
 * FAT's date, time and centisecond fields. ScanLongName checks a UTF-8 name and yields its UTF-16
 * units, and the three LongName functions share it, so a name that counts also converts.
 * AppendEntry grows a folder buffer by EntrySlots' count of 32-byte slots: the long-name records,
 * highest order first, then the short entry whose checksum they all carry.
 */
#include "fat/format/directory_entries.h"

#include <array>

#include "core/little_endian.h"
#include "core/translation.h"
#include "core/utf8.h"
#include "fat/fat_texts.h"
#include "fat/format/entry_names.h"

namespace brinlo::fat {
namespace {

constexpr std::size_t kLongNameUnits = 255;
constexpr std::size_t kUnitsPerRecord = kLongNameUnitsPerRecord;
constexpr std::uint8_t kLastRecord = 0x40;

// Rotates the sum right one bit and adds each name byte; every long-name record of the entry
// carries the result.
std::uint8_t Checksum(const ShortName& name) {
    std::uint8_t sum = 0;
    for (const char c : name) {
        sum =
            static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + static_cast<std::uint8_t>(c));
    }
    return sum;
}

bool ForbiddenInLongName(char32_t cp) {
    switch (cp) {
        case U'"':
        case U'*':
        case U'/':
        case U':':
        case U'<':
        case U'>':
        case U'?':
        case U'\\':
        case U'|':
            return true;
        default:
            return cp < 0x20;
    }
}

}  // namespace

FatTime ToFatTime(std::time_t seconds, long nanoseconds) {
    std::tm local{};
#if defined(_WIN32)
    const bool converted = ::localtime_s(&local, &seconds) == 0;
#else
    const bool converted = ::localtime_r(&seconds, &local) != nullptr;
#endif
    // tm_year counts from 1900, so 80 is 1980 and 207 is 2107; later years get 2107's last moment,
    // 23:59:58.
    if (!converted || local.tm_year < 80) {
        return {(1 << 5) | 1, 0, 0};  // 1980-01-01 00:00:00
    }
    if (local.tm_year > 207) return {(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29, 0};
    FatTime out;
    // Years since 1980 go in bits 9 to 15, the month in 5 to 8 and the day in 0 to 4: 2024-03-15
    // gives (44 << 9) | (3 << 5) | 15.
    out.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                          local.tm_mday);
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    out.time =
        static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2));
    // The time keeps only even seconds, so the odd second and the fraction go here: 13:45:31.25
    // stores 15 in the seconds field and 100 + 25 = 125.
    out.centiseconds = static_cast<std::uint8_t>((second % 2) * 100 + nanoseconds / 10'000'000);
    return out;
}

namespace {

// Walks the name as LongNameUnits reads it, handing each UTF-16 unit to
// `put`; the count of units, or why FAT cannot keep the name.
template <class Put>
std::expected<std::size_t, std::string> ScanLongName(std::string_view utf8, Put put) {
    if (utf8.empty() || utf8 == "." || utf8 == "..") {
        return std::unexpected(std::string(Tr(texts::kFatNameEmpty)));
    }
    std::size_t count = 0;
    char16_t last = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = static_cast<unsigned char>(utf8[pos]);
        // Most names are ASCII: no decoding for them.
        if (cp < 0x80) {
            ++pos;
        } else {
            const Utf8Char c = DecodeUtf8(utf8, pos);
            if (!c.valid) return std::unexpected(std::string(Tr(texts::kFatNameNotUtf8)));
            pos += c.length;
            cp = c.code;
        }
        if (ForbiddenInLongName(cp))
            return std::unexpected(std::string(Tr(texts::kFatNameBadChar)));
        // U+1F600 gives 0xD83D then 0xDE00; only the low unit becomes `last`.
        if (cp >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            last = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            count += 2;
        } else {
            last = static_cast<char16_t>(cp);
            ++count;
        }
        put(last);
    }
    if (count > kLongNameUnits) return std::unexpected(std::string(Tr(texts::kFatNameTooLong)));
    // Windows and Linux drop these when they look a name up.
    if (last == u'.' || last == u' ') {
        return std::unexpected(std::string(Tr(texts::kFatNameTrailing)));
    }
    return count;
}

}  // namespace

std::expected<std::u16string, std::string> LongNameUnits(std::string_view utf8) {
    std::u16string units;
    if (auto made = LongNameUnitsInto(utf8, units); !made) return std::unexpected(made.error());
    return units;
}

std::expected<void, std::string> LongNameUnitsInto(std::string_view utf8, std::u16string& units) {
    units.clear();
    // A UTF-8 byte never yields more than one unit (four bytes give two), so this reserve is
    // enough; on failure `units` may keep what was put so far.
    units.reserve(utf8.size());
    const auto scanned = ScanLongName(utf8, [&units](char16_t unit) { units.push_back(unit); });
    if (!scanned) return std::unexpected(scanned.error());
    return {};
}

std::expected<std::size_t, std::string> LongNameUnitCount(std::string_view utf8) {
    // The same walk with a sink that drops units, so the count and every failure match
    // LongNameUnits.
    return ScanLongName(utf8, [](char16_t) {});
}

std::size_t EntrySlots(std::size_t long_name_units) {
    // One short entry plus one record per 13 units, rounded up: 0 units take 1 slot, 14 take 3,
    // 255 take 21.
    return 1 + (long_name_units + kUnitsPerRecord - 1) / kUnitsPerRecord;
}

void AppendEntry(std::vector<std::uint8_t>& folder, const FatDirEntry& entry) {
    const std::size_t records = EntrySlots(entry.long_name.size()) - 1;
    const std::uint8_t checksum = Checksum(entry.short_name);
    for (std::size_t record = records; record >= 1; --record) {
        std::uint8_t* at = &*folder.insert(folder.end(), kDirEntryBytes, 0);
        // A 20-unit name gives record 0x42 with units 13 to 19, one 0 and five 0xFFFF, then 0x01
        // with units 0 to 12; a 13-unit name fills its one record with no 0.
        at[kRecordOrder] =
            static_cast<std::uint8_t>(record | (record == records ? kLastRecord : 0));
        at[kEntryAttributes] = kAttrLongName;
        at[kRecordChecksum] = checksum;
        for (std::size_t k = 0; k < kUnitsPerRecord; ++k) {
            const std::size_t index = (record - 1) * kUnitsPerRecord + k;
            // One zero ends the name, the rest of the record is 0xFFFF.
            const std::uint32_t unit = index < entry.long_name.size()    ? entry.long_name[index]
                                       : index == entry.long_name.size() ? 0
                                                                         : 0xFFFF;
            Put16(at + kLongNameUnitOffsets[k], unit);
        }
    }
    // The slot starts zeroed, so the case flags at byte 12 stay 0.
    std::uint8_t* at = &*folder.insert(folder.end(), kDirEntryBytes, 0);
    std::copy(entry.short_name.begin(), entry.short_name.end(), at + kEntryName);
    at[kEntryAttributes] = entry.attributes;
    at[kEntryCreatedCentiseconds] = entry.time.centiseconds;
    PutEntryContents(std::span<std::uint8_t, kDirEntryBytes>(at, kDirEntryBytes),
                     entry.first_cluster, entry.size, entry.time);
}

void AppendDots(std::vector<std::uint8_t>& folder, std::uint32_t self, std::uint32_t parent,
                FatTime time) {
    ShortName dot;
    dot.fill(' ');
    dot[0] = '.';
    AppendEntry(folder, {{}, dot, kAttrFolder, self, 0, time});
    dot[1] = '.';
    AppendEntry(folder, {{}, dot, kAttrFolder, parent, 0, time});
}

}  // namespace brinlo::fat
