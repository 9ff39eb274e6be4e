/*
 * Reads the monitor's text answers into values. ParseRegisters and ParseDriveReads both go through
 * Field, which finds NAME= as a word of its own and parses the digits after it. RunsLinuxKernel
 * judges the parsed CpuState by its mode and address. VgaRows turns the hex cells of an xp dump
 * into 80-column rows of characters. The parsers return nothing, or an empty result, on text they
 * do not recognise.
 */
#include "linux/trial/machine_state.h"

#include <algorithm>
#include <charconv>

#include "linux/trial/terminal_screen.h"

namespace brinlo::linux_port {
namespace {

constexpr std::uint64_t kKernelHalf64 = 0xffff800000000000ULL;
constexpr std::uint64_t kKernelHalf32 = 0xc0000000ULL;
constexpr std::uint64_t kLongModeActive = 1ULL << 10;  // EFER.LMA
constexpr std::uint64_t kPagingOn = 1ULL << 31;        // CR0.PG

// The value after "NAME=" standing as a word of its own, in `base`.
std::optional<std::uint64_t> Field(std::string_view text, std::string_view name, int base = 16) {
    std::size_t at = 0;
    const std::string key = std::string(name) + "=";
    while ((at = text.find(key, at)) != std::string_view::npos) {
        // The key must start the text or follow a space or line break, so a search for "IP=" skips
        // "RIP=" and "EIP=".
        if (at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n' || text[at - 1] == '\r') {
            const char* begin = text.data() + at + key.size();
            std::uint64_t value = 0;
            const auto [end, error] =
                std::from_chars(begin, text.data() + text.size(), value, base);
            if (error == std::errc() && end != begin) return value;
        }
        // A match that is not a word, or has no digits after it, moves the search past the key,
        // and a later match may still count.
        at += key.size();
    }
    return std::nullopt;
}

}  // namespace

std::optional<CpuState> ParseRegisters(std::string_view text) {
    CpuState cpu;
    // A missing EFER or CR0 reads as 0, so the flag is false; only the instruction pointer is
    // required.
    cpu.long_mode = (Field(text, "EFER").value_or(0) & kLongModeActive) != 0;
    cpu.paging = (Field(text, "CR0").value_or(0) & kPagingOn) != 0;
    // RIP is tried first, then EIP; text with neither gives nothing.
    if (const auto rip = Field(text, "RIP")) {
        cpu.ip = *rip;
    } else if (const auto eip = Field(text, "EIP")) {
        cpu.ip = *eip;
    } else {
        return std::nullopt;
    }
    return cpu;
}

std::optional<std::uint64_t> ParseDriveReads(std::string_view text, std::string_view drive) {
    const std::string head = std::string(drive) + ":";
    for (std::size_t at = 0; at < text.size();) {
        // The last line may lack a newline: find gives npos, and min clamps it to the text's end.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        // Only the first line naming the drive counts, and rd_bytes is read as decimal. If that
        // line has no rd_bytes the result is nothing, even when a later line has one.
        if (line.starts_with(head)) return Field(line.substr(head.size()), "rd_bytes", 10);
        at = end + 1;
    }
    return std::nullopt;
}

bool RunsLinuxKernel(const CpuState& cpu) {
    // In long mode only the address matters: RIP 0xffff800000001000 counts, 0x100000 does not.
    // Outside long mode, paging must be on and EIP must lie between 3 GiB and 4 GiB.
    if (cpu.long_mode) return cpu.ip >= kKernelHalf64;
    return cpu.paging && cpu.ip >= kKernelHalf32 && cpu.ip <= 0xffffffffULL;
}

std::vector<std::string> VgaRows(std::string_view xp_text) {
    std::string cells;
    std::size_t at = 0;
    // Each line: "00000000000b8000: 0x0753 0x0759 ..."; the address is not
    // a cell.
    while ((at = xp_text.find("0x", at)) != std::string_view::npos) {
        const char* begin = xp_text.data() + at + 2;
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(begin, xp_text.data() + xp_text.size(), value, 16);
        // Only tokens of exactly four hex digits are cells. at moves past what was parsed, or just
        // past "0x" when nothing was, so the loop always advances.
        at = static_cast<std::size_t>(end - xp_text.data());
        if (error != std::errc() || end - begin != 4) continue;
        // The low byte of a cell is its character; the high byte is dropped.
        const auto character = static_cast<unsigned char>(value & 0xff);
        if (character >= 0x80) {
            cells += kBoxChar;
        } else if (character < 0x20) {
            cells += ' ';
        } else {
            cells += static_cast<char>(character);
        }
    }
    std::vector<std::string> rows;
    constexpr std::size_t kWidth = 80;
    // Only whole 80-cell rows are kept: 2000 cells give 25 rows, and a trailing partial row is
    // dropped.
    for (std::size_t start = 0; start + kWidth <= cells.size(); start += kWidth) {
        std::string row = cells.substr(start, kWidth);
        const std::size_t end = row.find_last_not_of(' ');
        rows.push_back(end == std::string::npos ? std::string() : row.substr(0, end + 1));
    }
    return rows;
}

}  // namespace brinlo::linux_port
