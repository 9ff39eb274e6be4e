// An installer a run could not delete (the program was ended mid-run, the
// system went down) would sit on its drive, ready to be started by
// anyone. The next start of the program takes away every one that is
// byte for byte the one it carries, and nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brinlo::win32 {

// Deletes X:\syslinux.exe on every drive where it holds exactly `payload`;
// returns the paths deleted. Drives without media are passed over
// without the system asking for a disk.
std::vector<std::string> RemoveLeftoverInstallers(std::string_view payload);

}  // namespace brinlo::win32
