// Sizes as people type and read them: "512M" in, "1.5 MiB" out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brinlo {

// A whole number with an optional K, M, G or T (powers of 1024; "MiB" and
// "MB" read the same). Empty for anything else, zero, or an overflow.
std::optional<std::uint64_t> ParseSize(std::string_view text);

std::string FormatBytes(std::uint64_t bytes);

}  // namespace brinlo
