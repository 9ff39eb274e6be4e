/*
 * Checks one long FAT name against the Windows rules and derives the key under which two names
 * collide. CheckFatName runs the byte tests, then the device test, then the UTF-8 and length
 * checks. FatCompareKey strips trailing dots and blanks and upper-cases each character through
 * FatUpper's tables, copying ASCII runs without decoding. Utf16Units counts the units a name takes
 * in long-name records, and both the length check and DirectoryEntriesFor use it.
 */
#include "core/fat_names.h"

#include <algorithm>
#include <array>

#include "core/utf8.h"

namespace brinlo {
namespace {

constexpr std::size_t kMaxNameUnits = 255;
constexpr std::size_t kUnitsPerRecord = 13;

bool IsForbidden(unsigned char byte) {
    constexpr std::string_view kForbidden = "\"*/:<>?\\|";
    // Every byte below 0x20 is refused, as are DEL and the listed characters; bytes from 0x80 up
    // pass here and are judged by the UTF-8 check.
    return byte < 0x20 || byte == 0x7F ||
           kForbidden.find(static_cast<char>(byte)) != kForbidden.npos;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameAsciiIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Windows opens the device whatever follows the first dot, and ignores the
// blanks before it. COM and LPT take the superscripts 1-3 too.
bool IsReservedDevice(std::string_view name) {
    // Only the part before the first dot counts, with trailing blanks dropped, so "con .txt" and
    // "Nul.tar.gz" are both reserved.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
        if (SameAsciiIgnoringCase(base, device)) return true;
    }
    if (base.size() < 4) return false;
    const std::string_view stem = base.substr(0, 3);
    if (!SameAsciiIgnoringCase(stem, "COM") && !SameAsciiIgnoringCase(stem, "LPT")) return false;
    const std::string_view number = base.substr(3);
    // A single trailing digit must be 1-9, so "COM0" and "LPT10" pass; any other tail is compared
    // whole against the superscripts.
    if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
    return number == "\u00b9" || number == "\u00b2" || number == "\u00b3";
}

bool IsUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Char c = DecodeUtf8(text, pos);
        if (!c.valid) return false;
        pos += c.length;
    }
    return true;
}

// Windows' upper-case table over the scripts a file name here may use:
// Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width Latin
// letters; characters past these compare as they are. Windows leaves some
// Unicode pairs alone (dotless i, long s, micro sign, the Greek symbol
// forms), so this is not plain Unicode upper-casing.
struct ShiftedRange {
    char32_t first;
    char32_t last;
    char32_t upper_first;
};
constexpr std::array kShiftedRanges{
    ShiftedRange{0x00E0, 0x00F6, 0x00C0}, ShiftedRange{0x00F8, 0x00FE, 0x00D8},
    ShiftedRange{0x037B, 0x037D, 0x03FD}, ShiftedRange{0x03AD, 0x03AF, 0x0388},
    ShiftedRange{0x03B1, 0x03C1, 0x0391}, ShiftedRange{0x03C3, 0x03CB, 0x03A3},
    ShiftedRange{0x03CD, 0x03CE, 0x038E}, ShiftedRange{0x0430, 0x044F, 0x0410},
    ShiftedRange{0x0450, 0x045F, 0x0400}, ShiftedRange{0xFF41, 0xFF5A, 0xFF21},
};

// Upper and lower case alternate: the upper case on even or on odd codes.
struct PairedRange {
    char32_t first;
    char32_t last;
    bool upper_even;
};
constexpr std::array kPairedRanges{
    PairedRange{0x0100, 0x012F, true},  PairedRange{0x0132, 0x0137, true},
    PairedRange{0x0139, 0x0148, false}, PairedRange{0x014A, 0x0177, true},
    PairedRange{0x0179, 0x017E, false}, PairedRange{0x03D8, 0x03EF, true},
    PairedRange{0x0460, 0x0481, true},  PairedRange{0x048A, 0x04BF, true},
    PairedRange{0x04C1, 0x04CE, false}, PairedRange{0x04D0, 0x04FF, true},
};

struct SingleMapping {
    char32_t lower;
    char32_t upper;
};
constexpr std::array kSingleMappings{
    SingleMapping{0x00FF, 0x0178}, SingleMapping{0x03AC, 0x0386}, SingleMapping{0x03C2, 0x03A3},
    SingleMapping{0x03CC, 0x038C}, SingleMapping{0x03F2, 0x03F9}, SingleMapping{0x03F8, 0x03F7},
    SingleMapping{0x03FB, 0x03FA}, SingleMapping{0x04CF, 0x04C0},
};

char32_t FatUpper(char32_t c) {
    // ASCII maps only a-z to A-Z and skips the tables.
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 0x20 : c;
    for (const ShiftedRange& range : kShiftedRanges) {
        // A shifted range maps by offset: for the range starting at 0x00E0, 0x00E1 gives 0x00C0 +
        // 1 = 0x00C1.
        if (c >= range.first && c <= range.last) return range.upper_first + (c - range.first);
    }
    for (const PairedRange& range : kPairedRanges) {
        if (c >= range.first && c <= range.last) {
            // Where upper_even is set, an even code is already upper and is returned as is, and an
            // odd one maps to the code before it: 0x0101 gives 0x0100.
            return (c % 2 == 0) == range.upper_even ? c : c - 1;
        }
    }
    for (const SingleMapping& mapping : kSingleMappings) {
        if (c == mapping.lower) return mapping.upper;
    }
    // Code points in none of the tables compare as themselves.
    return c;
}

std::string_view WithoutTrailingDotsAndBlanks(std::string_view name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
    return name;
}

}  // namespace

NameFault CheckFatName(std::string_view name) {
    if (name.empty()) return NameFault::kEmpty;
    // The forbidden-byte test runs before the device test, so "CON:" is reported as a forbidden
    // character.
    if (std::ranges::any_of(name,
                            [](char c) { return IsForbidden(static_cast<unsigned char>(c)); })) {
        return NameFault::kForbiddenCharacter;
    }
    if (IsReservedDevice(name)) return NameFault::kReservedDevice;
    if (name.back() == '.' || name.back() == ' ') return NameFault::kTrailingDotOrBlank;
    if (!IsUtf8(name)) return NameFault::kNotUtf8;
    if (Utf16Units(name) > kMaxNameUnits) return NameFault::kTooLong;
    return NameFault::kNone;
}

std::size_t Utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const Utf8Char c = DecodeUtf8(utf8, pos);
        // A code point from 0x10000 up needs a surrogate pair, which is two units; everything
        // else, malformed bytes included, counts one per decode step.
        units += c.valid && c.code >= 0x10000 ? 2 : 1;
        pos += c.length;
    }
    return units;
}

void AppendFatCompareKey(std::string& out, std::string_view utf8) {
    // Trailing dots and blanks are dropped first, so "Read.me. " and "READ.ME" both give the key
    // "READ.ME".
    const std::string_view name = WithoutTrailingDotsAndBlanks(utf8);
    out.reserve(out.size() + name.size());
    for (std::size_t pos = 0; pos < name.size();) {
        // Most names are ASCII: a run of it is copied whole, no decoding.
        std::size_t end = pos;
        while (end < name.size() && static_cast<unsigned char>(name[end]) < 0x80) ++end;
        if (end > pos) {
            const std::size_t at = out.size();
            out.resize(at + (end - pos));
            std::transform(name.begin() + static_cast<std::ptrdiff_t>(pos),
                           name.begin() + static_cast<std::ptrdiff_t>(end),
                           out.begin() + static_cast<std::ptrdiff_t>(at), AsciiUpper);
            pos = end;
            continue;
        }
        const Utf8Char c = DecodeUtf8(name, pos);
        if (c.valid) {
            AppendUtf8(out, FatUpper(c.code));
        } else {
            out.push_back(name[pos]);  // kept as it is: only the same bytes match it
        }
        pos += c.length;
    }
}

std::string FatCompareKey(std::string_view utf8) {
    std::string key;
    AppendFatCompareKey(key, utf8);
    return key;
}

std::uint32_t DirectoryEntriesFor(std::string_view utf8) {
    // Each long-name record holds 13 units and the short entry adds one. A 20-unit name needs (20
    // + 12) / 13 = 2 records, so 3 entries; an empty name still needs 1.
    const std::size_t records = (Utf16Units(utf8) + kUnitsPerRecord - 1) / kUnitsPerRecord;
    return static_cast<std::uint32_t>(1 + records);
}

}  // namespace brinlo
