// What a drive says of itself before it is booted: the verdict the write
// gives before its question ("Boots under: ..."), read again from the
// drive's own files, so that --try holds each firmware to what the drive
// claims. A firmware whose loader is on the drive but whose kernel the
// verdict says cannot start there is not claimed: its boot is still shown,
// but its failure is no fault of the drive.
#pragma once

#include <string>

#include "core/boot_chain.h"
#include "linux/trial/qemu_command.h"

namespace brinlo::linux_port {

struct DriveClaims {
    // The verdict could be read; if not, `why_unknown` says why and every
    // firmware counts, as for a drive made by another tool.
    bool known = false;
    std::string why_unknown;
    Firmwares loaders;  // firmwares whose loader is on the drive
    Firmwares claimed;  // of those, where the default entry's kernel starts
    // The verdict's refusal when the default entry starts under none.
    std::string refused;
    DefaultEntry entry;
};

// `fd` is the drive opened read-only: a FAT volume at its start, or in its
// first FAT partition.
DriveClaims ReadDriveClaims(int fd, const std::string& name);

enum class ClaimKind { kUnknown, kClaimed, kNotClaimed };
struct FirmwareClaim {
    ClaimKind kind = ClaimKind::kUnknown;
    std::string why;  // for kNotClaimed: the verdict's reason
    bool counts() const { return kind != ClaimKind::kNotClaimed; }
};
// A firmware the drive has no loader for stays claimed: a drive the server
// cannot boot under 64-bit UEFI is what --try must show.
FirmwareClaim ClaimFor(const DriveClaims& claims, Firmware firmware);

// The one line said before the boots: what the drive claims, or why that
// is unknown and every firmware counts.
std::string DescribeClaims(const DriveClaims& claims);

}  // namespace brinlo::linux_port
