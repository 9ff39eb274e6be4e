// The first sectors of a Linux kernel as its setup header shows it, for
// fixtures that need "a kernel" without carrying one: the boot sector's
// signature, "HdrS" and protocol 2.12, and with `efi64` the 64-bit EFI
// handover (XLF_KERNEL_64 | XLF_EFI_HANDOVER_64 and an entry offset).
// Without it the kernel starts under the BIOS only.
#pragma once

#include <string>

namespace brinlo::test {

inline std::string MakeKernelHeader(bool efi64 = false) {
    std::string bytes(1024, '\0');
    bytes[0x1fe] = '\x55';
    bytes[0x1ff] = '\xaa';
    bytes.replace(0x202, 4, "HdrS");
    bytes[0x206] = '\x0c';
    bytes[0x207] = '\x02';
    if (efi64) {
        bytes[0x236] = '\x09';
        bytes[0x264] = '\x10';
    }
    return bytes;
}

}  // namespace brinlo::test
