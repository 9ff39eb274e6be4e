/*
 * Finds the PE signature through the DOS header's pointer and reads the machine field behind it.
 * Both public checks go through the same bounds-checked lookup.
 */
#include "core/pe_image.h"

#include "core/little_endian.h"

namespace brinlo {
namespace {

constexpr std::size_t kNewHeaderOffset = 0x3c;

// Where "PE\0\0" stands, when it does.
std::optional<std::size_t> PeHeaderAt(std::span<const std::uint8_t> file) {
    if (file.size() < kNewHeaderOffset + 4 || file[0] != 'M' || file[1] != 'Z') return {};
    const std::size_t at = Le32(file, kNewHeaderOffset);
    // Tests `at` against the size before subtracting, so a pointer past the end cannot wrap the
    // unsigned difference.
    if (at > file.size() || file.size() - at < 4) return {};
    const auto* pe = file.data() + at;
    if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return {};
    return at;
}

}  // namespace

bool HasEfiStub(std::span<const std::uint8_t> kernel) { return PeHeaderAt(kernel).has_value(); }

std::optional<std::uint16_t> PeMachine(std::span<const std::uint8_t> file) {
    const auto at = PeHeaderAt(file);
    if (!at || file.size() - *at < 6) return {};
    return static_cast<std::uint16_t>(Le16(file, *at + 4));
}

}  // namespace brinlo
