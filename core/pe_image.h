// Whether a Linux kernel can be started by UEFI firmware and the EFI
// loader: only a kernel built with the EFI stub carries a PE header.
#pragma once

#include <cstdint>
#include <span>

namespace brinlo {

// "MZ" at the start and "PE\0\0" where the DOS header's e_lfanew (at 0x3c)
// points.
bool HasEfiStub(std::span<const std::uint8_t> kernel);

}  // namespace brinlo
