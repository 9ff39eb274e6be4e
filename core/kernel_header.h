// What a file on a KERNEL line is, read from its Linux setup header, and
// under which firmware SYSLINUX 6 can start it: the BIOS loader takes any
// image with the boot sector's signature; the EFI loaders start a kernel
// through the EFI handover the header declares for their own width, which
// an amd64 kernel declares for 64-bit UEFI only (or for both, where only
// a 64-bit loader can use it). A PE file without a setup header is an
// EFI application, which neither loader starts from a KERNEL line.
#pragma once

#include <cstdint>
#include <span>

namespace brinlo {

enum class KernelKind { kLinux, kEfiApplication, kUnknown };

struct KernelStarts {
    KernelKind kind = KernelKind::kUnknown;
    std::uint16_t protocol = 0;  // the boot protocol, 0x20c for 2.12; 0 without "HdrS"
    bool kernel64 = false;       // XLF_KERNEL_64: it has a 64-bit entry
    bool bios = false;
    bool uefi64 = false;
    bool uefi32 = false;

    bool operator==(const KernelStarts&) const = default;
};

KernelStarts ReadKernelHeader(std::span<const std::uint8_t> file);

}  // namespace brinlo
