#include "core/kernel_header.h"

#include <optional>

#include "core/little_endian.h"
#include "core/pe_image.h"

namespace brinlo {
namespace {

// Offsets of the setup header (the kernel's boot protocol).
constexpr std::size_t kBootFlag = 0x1fe;
constexpr std::size_t kHeaderMagic = 0x202;
constexpr std::size_t kVersion = 0x206;
constexpr std::size_t kXloadflags = 0x236;
constexpr std::size_t kHandoverOffset = 0x264;
constexpr std::uint32_t kBootSignature = 0xaa55;

constexpr std::uint32_t kXlfKernel64 = 1u << 0;
constexpr std::uint32_t kXlfHandover32 = 1u << 2;
constexpr std::uint32_t kXlfHandover64 = 1u << 3;

// The EFI loader reads e_lfanew only up to here.
constexpr std::uint32_t kLoaderPeOffsetLimit = 512;

// Whether the EFI loader of one width hands the kernel over: the header
// must name an entry (protocol 2.11 on), a PE header, if any, must be for
// this machine (the loader checks it), and from 2.12 on the flags must
// declare this width; the 32-bit loader takes the 64-bit handover when
// both are declared, and it has none. A kernel without a PE header (as
// memtest86+ is built) is entered at its 32-bit entry with the firmware's
// tables instead; one that declares this width's handover runs there.
bool HandsOver(std::span<const std::uint8_t> file, std::uint32_t version, bool wide) {
    if (version < 0x20b || file.size() < kHandoverOffset + 4) return false;
    if (Le32(file, kHandoverOffset) == 0) return false;
    const std::optional<std::uint16_t> machine = PeMachine(file);
    if (machine && (*machine != (wide ? kPeMachineX64 : kPeMachineI386) ||
                    Le32(file, 0x3c) > kLoaderPeOffsetLimit)) {
        return false;
    }
    if (version < 0x20c) return machine.has_value();
    const std::uint32_t flags = Le16(file, kXloadflags);
    if (wide) return (flags & kXlfHandover64) != 0;
    return (flags & kXlfHandover32) != 0 && (flags & kXlfHandover64) == 0;
}

}  // namespace

KernelStarts ReadKernelHeader(std::span<const std::uint8_t> file) {
    KernelStarts out;
    const bool signed_sector =
        file.size() >= kBootFlag + 2 && Le16(file, kBootFlag) == kBootSignature;
    if (!signed_sector) {
        if (PeMachine(file)) out.kind = KernelKind::kEfiApplication;
        return out;
    }
    out.kind = KernelKind::kLinux;
    out.bios = true;
    const bool has_header = file.size() >= kVersion + 2 && file[kHeaderMagic] == 'H' &&
                            file[kHeaderMagic + 1] == 'd' && file[kHeaderMagic + 2] == 'r' &&
                            file[kHeaderMagic + 3] == 'S';
    if (!has_header) return out;  // an old zImage: the BIOS loader still starts it
    out.protocol = static_cast<std::uint16_t>(Le16(file, kVersion));
    if (out.protocol >= 0x20c && file.size() >= kXloadflags + 2) {
        out.kernel64 = (Le16(file, kXloadflags) & kXlfKernel64) != 0;
    }
    out.uefi64 = HandsOver(file, out.protocol, true);
    out.uefi32 = HandsOver(file, out.protocol, false);
    return out;
}

}  // namespace brinlo
