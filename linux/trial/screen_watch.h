// What a boot shows, followed as it comes: the text of the serial line (or
// the VGA screen's rows where the serial line is silent), the processor's
// state and QEMU's end are fed in, and the watch says where the boot
// stands: still starting, at the menu (its title and entries), loading the
// default entry, its kernel started, or stopped with the loader's or the
// firmware's own words. Knows no QEMU, so recorded logs can drive it.
#pragma once

#include <cstdint>
#include <optional>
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

// All the watch has seen, as the report needs it.
struct BootSeen {
    BootStage stage = BootStage::kStarting;
    bool menu_seen = false;
    SeenMenu menu;
    StopCause cause = StopCause::kNone;
    std::string error_line;    // the line that named the error
    std::string kernel_words;  // the kernel's first words, when it spoke
    bool kernel_by_registers = false;
    // The loader started and then nothing came on the serial line or the
    // text screen: its menu is drawn in graphics (counts as a menu seen).
    bool menu_in_graphics = false;
};

class ScreenWatch {
public:
    void FeedSerial(std::string_view bytes);
    // A snapshot of the VGA text screen.
    void SeeScreen(std::vector<std::string> rows);
    void SeeRegisters(const CpuState& cpu);
    // How many bytes have been read from the drive so far.
    void SeeDriveReads(std::uint64_t bytes);
    // Whether Enter is to go now: at the menu, the first; then again only
    // while nothing shows that the last was taken (no new text on the
    // serial line or the screen, no read from the drive, no kernel), for
    // one pressed late on the kernel or the installer would be a keystroke
    // of theirs. At most kMostEnters in all.
    bool EnterWanted() const;
    // Enter was sent to start the default entry.
    void EnterSent();
    // The serial line and the text screen have said nothing new for a while.
    void ScreenSilent();
    void MachineEnded();
    void TimedOut();

    const BootSeen& seen() const { return seen_; }
    BootStage stage() const { return seen_.stage; }
    bool menu_seen() const { return seen_.menu_seen; }
    const SeenMenu& menu() const { return seen_.menu; }
    StopCause cause() const { return seen_.cause; }
    const std::string& error_line() const { return seen_.error_line; }
    const std::string& kernel_words() const { return seen_.kernel_words; }
    bool kernel_seen_by_registers() const { return seen_.kernel_by_registers; }
    // The last rows with text on the screen, at most `count`.
    std::vector<std::string> LastRows(std::size_t count = 8) const;

private:
    void Look();
    void LookForMenu(const std::vector<std::string>& rows);
    bool LookForError(std::string_view text);
    void LookForKernel();
    bool LoaderStarted() const;
    void Stop(StopCause cause);

    TerminalScreen serial_;
    std::vector<std::string> vga_;
    BootSeen seen_;
    std::size_t enter_mark_ = 0;  // where the plain text stood at Enter
    bool enter_sent_ = false;
    std::optional<std::uint64_t> drive_reads_;
    // How many Enters went, and what stood at the last one.
    int enters_ = 0;
    std::size_t last_enter_plain_ = 0;
    std::vector<std::string> last_enter_vga_;
    std::optional<std::uint64_t> last_enter_reads_;
};

// The first Enter and at most two more, each only while the one before
// shows no sign of being taken.
inline constexpr int kMostEnters = 3;

// Messages that stop a boot, as the firmware or the loader prints them.
const std::vector<std::string_view>& BootErrorTexts();

}  // namespace brinlo::linux_port
