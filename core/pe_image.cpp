#include "core/pe_image.h"

namespace brinlo {

bool HasEfiStub(std::span<const std::uint8_t> kernel) {
    constexpr std::size_t kNewHeaderOffset = 0x3c;
    if (kernel.size() < kNewHeaderOffset + 4 || kernel[0] != 'M' || kernel[1] != 'Z') return false;
    std::uint64_t at = 0;
    for (std::size_t i = 4; i > 0; --i) at = (at << 8) | kernel[kNewHeaderOffset + i - 1];
    if (at > kernel.size() || kernel.size() - at < 4) return false;
    const auto* pe = kernel.data() + at;
    return pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 && pe[3] == 0;
}

}  // namespace brinlo
