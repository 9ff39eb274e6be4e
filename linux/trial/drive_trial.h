// brinlo-usb --try: boots a drive in QEMU without writing to it, under
// BIOS, 64-bit UEFI, and 32-bit UEFI where the drive has a loader for it
// and the firmware is installed, and says per firmware what the server
// will show. The drive is opened read-only; a block device only while no
// file system of it is mounted or held by a program.
#pragma once

#include <ostream>
#include <string>

#include "linux/system_paths.h"
#include "linux/trial/qemu_command.h"

namespace brinlo::linux_port {

struct TrialSettings {
    std::string target;
    SystemPaths system;
    FirmwareFiles files;
    std::string kvm_path = "/dev/kvm";
    // Where the screenshots and logs go; a new folder under the system's
    // temporary folder when empty.
    std::string folder;
};

// Reports on `out`; returns TrialExitCode's code, or 1 when the drive
// could not be tried at all (refused, or QEMU or a firmware missing).
int TryDrive(const TrialSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace brinlo::linux_port
