// What a boot shows, followed as it comes: the text of the serial line (or
// the VGA screen's rows where the serial line is silent), the processor's
// state and QEMU's end are fed in, and the watch says where the boot
// stands: still starting, at the menu (its title and entries), loading the
// default entry, its kernel started, or stopped with the loader's or the
// firmware's own words. Knows no QEMU, so recorded logs can drive it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "linux/trial/machine_state.h"
#include "linux/trial/terminal_screen.h"

namespace brinlo::linux_port {

enum class BootStage {
    kStarting,       // no menu yet
    kMenu,           // the menu shows; Enter not yet taken
    kLoading,        // the loader is loading the default entry
    kKernelStarted,  // the kernel's own code runs, or it speaks
    kStopped,        // an error, QEMU's end, or the time ran out
};

struct SeenMenu {
    std::string title;
    std::vector<std::string> entries;
};

// Where a stop came: the firmware or loader named an error, QEMU ended
// (after the loader handed over: a reset or triple fault), or time ran out.
enum class StopCause { kNone, kError, kMachineEnded, kResetAfterHandover, kTimeOut };

class ScreenWatch {
public:
    void FeedSerial(std::string_view bytes);
    // A snapshot of the VGA text screen.
    void SeeScreen(std::vector<std::string> rows);
    void SeeRegisters(const CpuState& cpu);
    // Enter was sent to start the default entry.
    void EnterSent();
    void MachineEnded();
    void TimedOut();

    BootStage stage() const { return stage_; }
    bool menu_seen() const { return menu_seen_; }
    const SeenMenu& menu() const { return menu_; }
    StopCause cause() const { return cause_; }
    // The line that named the error.
    const std::string& error_line() const { return error_line_; }
    // How the kernel start was seen: its first words, or empty when seen
    // through the processor's state.
    const std::string& kernel_words() const { return kernel_words_; }
    bool kernel_seen_by_registers() const { return by_registers_; }
    // The last rows with text on the screen, at most `count`.
    std::vector<std::string> LastRows(std::size_t count = 8) const;

private:
    void Look();
    void LookForMenu(const std::vector<std::string>& rows);
    bool LookForError(std::string_view text);
    void LookForKernel();
    void Stop(StopCause cause);

    TerminalScreen serial_;
    std::vector<std::string> vga_;
    BootStage stage_ = BootStage::kStarting;
    bool menu_seen_ = false;
    SeenMenu menu_;
    StopCause cause_ = StopCause::kNone;
    std::string error_line_;
    std::string kernel_words_;
    bool by_registers_ = false;
    std::size_t enter_mark_ = 0;  // where the plain text stood at Enter
    bool enter_sent_ = false;
};

// Messages that stop a boot, as the firmware or the loader prints them.
const std::vector<std::string_view>& BootErrorTexts();

}  // namespace brinlo::linux_port
