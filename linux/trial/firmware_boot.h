// One boot of the drive under one firmware, followed to its end: QEMU is
// started with the drive's read-only descriptor, its serial line and (under
// BIOS) its VGA text screen are read into a ScreenWatch, Enter is sent once
// the menu shows, the processor is looked at until the kernel starts, and
// the screen is saved as a PNG before QEMU is ended.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <vector>

#include "linux/helpers/child_process.h"
#include "linux/trial/drive_claims.h"
#include "linux/trial/qemu_command.h"
#include "linux/trial/screen_watch.h"

namespace brinlo::linux_port {

// How long each stage may take: generous under TCG, where OVMF alone
// takes half a minute on a busy machine.
struct BootLimits {
    std::chrono::seconds to_menu;
    std::chrono::seconds to_kernel;  // from the first Enter
};
BootLimits LimitsFor(bool kvm);

struct FirmwareBoot {
    Firmware firmware = Firmware::kBios;
    bool kvm = false;
    BootSeen seen;
    std::vector<std::string> last_rows;
    std::string screenshot;   // the PNG's path; empty when none was taken
    std::string qemu_output;  // what QEMU itself printed
    BootLimits limits{};
    // From QEMU's start; zero when not reached.
    std::chrono::milliseconds to_menu{0};
    std::chrono::milliseconds to_kernel{0};
    // Under KVM the firmware showed nothing at all: KVM cannot run it here.
    bool silent = false;
    // What the drive's own verdict says of this firmware.
    FirmwareClaim claim;
};

// `drive_fd` is the drive opened read-only; `plan.work_dir` exists.
std::expected<FirmwareBoot, std::string> BootOnce(const MachinePlan& plan, int drive_fd,
                                                  const std::string& screenshot,
                                                  const Environment& env);

}  // namespace brinlo::linux_port
