// What QEMU's monitor says of the machine, read from its text: whether the
// processor runs a Linux kernel's own code (long mode in the kernel's half
// of the address space, or 32-bit paging above 3 GiB), how much has been
// read from the drive, and the rows of the VGA text screen (the BIOS's and
// the loader's when the serial line is silent).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brinlo::linux_port {

struct CpuState {
    bool long_mode = false;
    bool paging = false;
    std::uint64_t ip = 0;  // RIP, or EIP outside long mode
};

// From the text of "info registers"; nothing when it holds no RIP or EIP.
std::optional<CpuState> ParseRegisters(std::string_view text);

bool RunsLinuxKernel(const CpuState& cpu);

// The bytes read so far from `drive` (QEMU's id of it), from the text of
// "info blockstats"; nothing when the drive is not named there.
std::optional<std::uint64_t> ParseDriveReads(std::string_view text, std::string_view drive);

// Where the VGA text screen lies, and how many 16-bit cells it has.
inline constexpr std::uint32_t kVgaTextAddress = 0xb8000;
inline constexpr int kVgaCells = 80 * 25;

// The rows of the screen from the text of "xp /2000hx 0xb8000", trailing
// blanks removed; box-drawing characters become kBoxChar. Empty when the
// text holds no cells.
std::vector<std::string> VgaRows(std::string_view xp_text);

}  // namespace brinlo::linux_port
