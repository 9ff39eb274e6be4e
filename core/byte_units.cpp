/*
 * Converts between byte counts and the text people type and read. ParseSize reads a decimal count
 * with an optional binary unit, and rejects junk, zero and overflow. FormatBytes prints a count
 * with one decimal in the largest unit up to TiB.
 */
#include "core/byte_units.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <limits>

namespace brinlo {

std::optional<std::uint64_t> ParseSize(std::string_view text) {
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // Rejects the digit before value * 10 + digit could pass the 64-bit limit.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    // Text with no leading digit, such as "", "M" or " 5", is refused.
    if (i == 0) return std::nullopt;
    std::string_view unit = text.substr(i);
    int shift = 0;
    if (!unit.empty()) {
        // Only the unit's first letter, in either case, chooses the power of 1024. After it only
        // nothing, "B" or "iB" may follow, so "512m" and "512MiB" both give 536870912, while
        // "512mb" is refused.
        switch (std::toupper(static_cast<unsigned char>(unit[0]))) {
            case 'K':
                shift = 10;
                break;
            case 'M':
                shift = 20;
                break;
            case 'G':
                shift = 30;
                break;
            case 'T':
                shift = 40;
                break;
            default:
                return std::nullopt;
        }
        unit.remove_prefix(1);
        if (unit != "" && unit != "B" && unit != "iB") return std::nullopt;
    }
    // The count must survive the shift: "16777216T" would be 2^64 and is refused.
    if (value == 0 || value > (std::numeric_limits<std::uint64_t>::max() >> shift))
        return std::nullopt;
    return value << shift;
}

std::string FormatBytes(std::uint64_t bytes) {
    static constexpr std::array<const char*, 5> kUnits{"B", "KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Divides until under 1024 or at TiB, e.g. 1572864 gives 1.5, shown "1.5 MiB". Anything larger
    // stays in TiB.
    while (value >= 1024.0 && unit + 1 < kUnits.size()) {
        value /= 1024.0;
        ++unit;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f %s", value, kUnits[unit]);
    return text.data();
}

}  // namespace brinlo
