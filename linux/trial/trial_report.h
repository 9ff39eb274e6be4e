// The words a trial boot ends with, per firmware: the menu's title and
// entries as seen, whether the default entry's kernel started and how that
// was seen, or why it stopped with the last lines on the screen; the
// screenshot's path; and the exit code for all firmwares together.
#pragma once

#include <string>
#include <vector>

#include "linux/trial/firmware_boot.h"

namespace brinlo::linux_port {

std::string BootReport(const FirmwareBoot& boot);

// Of the firmwares that count (all but those the drive does not claim):
// every kernel started: 0; every one reached its menu but some kernel did
// not start: kExitMenuOnly; some showed no menu: kExitNoMenu.
inline constexpr int kExitMenuOnly = 4;
inline constexpr int kExitNoMenu = 5;
int TrialExitCode(const std::vector<FirmwareBoot>& boots);
// The closing line that says the same in words.
std::string TrialVerdict(const std::vector<FirmwareBoot>& boots);

}  // namespace brinlo::linux_port
