// Whether a file carries a PE header, as UEFI applications and kernels
// built with the EFI stub do, and for which machine.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace brinlo {

inline constexpr std::uint16_t kPeMachineX64 = 0x8664;
inline constexpr std::uint16_t kPeMachineI386 = 0x14c;

// "MZ" at the start and "PE\0\0" where the DOS header's e_lfanew (at 0x3c)
// points.
bool HasEfiStub(std::span<const std::uint8_t> kernel);

// The COFF header's machine field when the file has a PE header; nothing
// when it has none or it is cut short.
std::optional<std::uint16_t> PeMachine(std::span<const std::uint8_t> file);

}  // namespace brinlo
