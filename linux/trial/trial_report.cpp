/*
 * Turns each firmware's FirmwareBoot record into translated report text and folds all records into
 * one exit code and verdict. BootReport writes a header with firmware, accelerator and timings,
 * then the menu, and either how the kernel was seen starting or, through HowStopped, why the boot
 * stopped along with the last screen rows. TrialVerdict takes its wording from TrialExitCode's
 * result, so the two always agree.
 */
#include "linux/trial/trial_report.h"

#include <algorithm>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace {

std::string Seconds(std::chrono::seconds s) { return std::to_string(s.count()); }

// "12.3" seconds.
std::string Tenths(std::chrono::milliseconds time) {
    // Truncates to whole tenths: 12345 ms gives 123 tenths, printed as "12.3"; 99 ms gives "0.0".
    const auto tenths = time.count() / 100;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Translates the text before filling its fields, and ends every line with '\n'.
std::string Line(std::string_view text, std::initializer_list<TextField> arguments = {}) {
    return FormatText(Tr(text), arguments) + "\n";
}

// Empty for StopCause::kNone, so a record with no stop cause adds no line.
std::string HowStopped(const FirmwareBoot& boot) {
    switch (boot.seen.cause) {
        case StopCause::kError:
            return Line(texts::kTryStoppedError, {{"line", boot.seen.error_line}});
        case StopCause::kResetAfterHandover:
            return Line(texts::kTryStoppedReset);
        case StopCause::kMachineEnded: {
            std::string output = boot.qemu_output;
            // Trailing line ends are stripped so QEMU's last newline does not leave an empty line
            // in the report.
            while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
                output.pop_back();
            return Line(texts::kTryStoppedEnded, {{"reason", PrintableLines(output)}});
        }
        case StopCause::kTimeOut:
            // Which limit ran out follows from whether the menu was reached: after it, the wait
            // was for the kernel.
            return boot.seen.menu_seen
                       ? Line(texts::kTryTimeOutKernel,
                              {{"seconds", Seconds(boot.limits.to_kernel)}})
                       : Line(texts::kTryTimeOutMenu, {{"seconds", Seconds(boot.limits.to_menu)}});
        case StopCause::kNone:
            break;
    }
    return {};
}

}  // namespace

std::string BootReport(const FirmwareBoot& boot) {
    // The parenthesis opened here stays open while the optional timings are appended, and is
    // closed below.
    std::string out = FormatText(
        "{firmware} ({accelerator}",
        {{"firmware", FirmwareName(boot.firmware)}, {"accelerator", boot.kvm ? "KVM" : "TCG"}});
    if (boot.seen.menu_seen)
        out += FormatText(Tr(texts::kTryMenuAfter), {{"seconds", Tenths(boot.to_menu)}});
    if (boot.seen.stage == BootStage::kKernelStarted)
        out += FormatText(Tr(texts::kTryKernelAfter), {{"seconds", Tenths(boot.to_kernel)}});
    out += ")\n";
    if (!boot.claim.counts()) out += Line(texts::kTryNotClaimed, {{"reason", boot.claim.why}});
    // A menu drawn in graphics has no title or entries to print, so it takes precedence over the
    // menu listing.
    if (boot.seen.menu_in_graphics) {
        out += Line(texts::kTryMenuInGraphics);
    } else if (boot.seen.menu_seen) {
        out += Line(texts::kTryMenuSeen,
                    {{"title", boot.seen.menu.title.empty() ? std::string(Tr(texts::kTryNoTitle))
                                                            : boot.seen.menu.title}});
        for (const std::string& entry : boot.seen.menu.entries) out += "    - " + entry + "\n";
    }
    if (boot.seen.stage == BootStage::kKernelStarted) {
        out += Line(texts::kTryKernelStarted,
                    {{"how", boot.seen.kernel_by_registers
                                 ? std::string(Tr(texts::kTryKernelByRegisters))
                                 : FormatText(Tr(texts::kTryKernelByWords),
                                              {{"words", boot.seen.kernel_words}})}});
    } else {
        out += HowStopped(boot);
        // The fault --try is for: the drive says it boots here, and it does not.
        if (boot.claim.kind == ClaimKind::kClaimed) out += Line(texts::kTryClaimedFailed);
        if (!boot.last_rows.empty()) {
            out += Line(texts::kTryLastRows);
            for (const std::string& row : boot.last_rows) out += "    | " + row + "\n";
        }
    }
    if (!boot.screenshot.empty()) out += Line(texts::kTryScreenshot, {{"path", boot.screenshot}});
    return out;
}

// Firmwares whose claim does not count pass both tests, so an empty list, or one where no claim
// counts, gives 0. Example: two counting boots, one with its kernel started and one only at its
// menu, give kExitMenuOnly.
int TrialExitCode(const std::vector<FirmwareBoot>& boots) {
    const bool all_started = std::all_of(boots.begin(), boots.end(), [](const FirmwareBoot& b) {
        return !b.claim.counts() || b.seen.stage == BootStage::kKernelStarted;
    });
    if (all_started) return 0;
    const bool all_menus = std::all_of(boots.begin(), boots.end(), [](const FirmwareBoot& b) {
        return !b.claim.counts() || b.seen.menu_seen;
    });
    return all_menus ? kExitMenuOnly : kExitNoMenu;
}

std::string TrialVerdict(const std::vector<FirmwareBoot>& boots) {
    switch (TrialExitCode(boots)) {
        // With every counting kernel started, the wording differs only by whether some firmwares
        // were left out as not claimed.
        case 0: {
            const bool some_not_claimed =
                std::any_of(boots.begin(), boots.end(),
                            [](const FirmwareBoot& b) { return !b.claim.counts(); });
            return Line(some_not_claimed ? texts::kTryVerdictAllClaimed : texts::kTryVerdictAll);
        }
        case kExitMenuOnly:
            return Line(texts::kTryVerdictMenu);
        // kExitNoMenu and any other code fall here.
        default:
            return Line(texts::kTryVerdictNone);
    }
}

}  // namespace brinlo::linux_port
