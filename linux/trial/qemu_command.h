// The QEMU command line that boots a drive once under one firmware: the
// drive as a USB stick behind an xHCI controller, handed over as a
// read-only descriptor and covered by a snapshot, so the guest's writes
// never reach it; the serial line into a file, the monitor on a unix
// socket, no window, and no reboot (a reset ends QEMU instead).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "linux/helpers/child_process.h"

namespace brinlo::linux_port {

enum class Firmware { kBios, kUefi64, kUefi32 };

// How the report names it: "BIOS", "UEFI x64", "UEFI ia32".
std::string_view FirmwareName(Firmware firmware);

// Where Debian installs the firmware files.
struct FirmwareFiles {
    std::string ovmf64 = "/usr/share/ovmf/OVMF.fd";
    std::string ovmf32_code = "/usr/share/OVMF/OVMF32_CODE_4M.secboot.fd";
    std::string ovmf32_vars = "/usr/share/OVMF/OVMF32_VARS_4M.fd";
};

// The QEMU program for the firmware: x86_64 for BIOS and 64-bit UEFI (a
// server's kernel is 64-bit), i386 for 32-bit UEFI.
std::string_view QemuProgram(Firmware firmware);

// Whether the programs and files are there; the refusal names the Debian
// packages that bring what is missing.
std::expected<void, std::string> MachineInstalled(Firmware firmware, const FirmwareFiles& files,
                                                  const Environment& env);

struct MachinePlan {
    Firmware firmware = Firmware::kBios;
    bool kvm = false;
    std::string work_dir;  // holds the serial log, the socket, the variables
    FirmwareFiles files;
};

// QEMU's id of the drive, by which the monitor names it.
inline constexpr std::string_view kDriveId = "stick";

std::string SerialLogPath(const MachinePlan& plan);
std::string MonitorPath(const MachinePlan& plan);

// The drive is the child's kChildTargetFd, opened read-only. For 32-bit
// UEFI the firmware's variable store must first be copied to the work
// folder (VariablesCopyPath): the firmware writes to it.
Argv QemuArgv(const MachinePlan& plan);
std::string VariablesCopyPath(const MachinePlan& plan);

}  // namespace brinlo::linux_port
