#include "linux/trial/screen_watch.h"

#include <algorithm>

namespace brinlo::linux_port {
namespace {

constexpr std::size_t kMinimumBorder = 20;

bool IsBorder(const std::string& row) {
    return static_cast<std::size_t>(std::count(row.begin(), row.end(), kBoxChar)) >= kMinimumBorder;
}

// A row of the menu without its frame: what stands between the columns of
// the top border's corners (old text may remain beside the box).
std::string Inside(const std::string& row, std::size_t left, std::size_t right) {
    std::string text = left < row.size() ? row.substr(left, right - left + 1) : std::string();
    std::replace(text.begin(), text.end(), kBoxChar, ' ');
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

std::string Trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    return std::string(text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1));
}

// The whole line of `text` around `at`.
std::string LineAround(std::string_view text, std::size_t at) {
    const std::size_t start = text.rfind('\n', at);
    const std::size_t begin = start == std::string_view::npos ? 0 : start + 1;
    const std::size_t end = std::min(text.find('\n', at), text.size());
    return Trimmed(text.substr(begin, end - begin));
}

std::string JoinRows(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + '\n';
    return text;
}

bool IsLoaderLine(std::string_view line) {
    return line.starts_with("Loading ") || line.starts_with("Probing ") ||
           line.starts_with("Booting ") || line.starts_with("boot:");
}

}  // namespace

const std::vector<std::string_view>& BootErrorTexts() {
    static const std::vector<std::string_view> texts = {
        "Could not find kernel image",
        "failed: No such file or directory",
        "No bootable device",
        "Initial menu has no LABEL entries",
        "Failed to load ldlinux",
        "Failed to load COM32 file",
        "Invalid or corrupt kernel image",
        "Booting kernel failed",
        "Boot failed",
        "No bootable option or device was found",
        "Exception Type",
        "Kernel panic",
        "Missing operating system",
        "Shell> ",
    };
    return texts;
}

void ScreenWatch::FeedSerial(std::string_view bytes) {
    serial_.Feed(bytes);
    Look();
}

void ScreenWatch::SeeScreen(std::vector<std::string> rows) {
    vga_ = std::move(rows);
    Look();
}

void ScreenWatch::SeeRegisters(const CpuState& cpu) {
    if (seen_.stage != BootStage::kLoading && !(seen_.stage == BootStage::kMenu && enter_sent_))
        return;
    if (!RunsLinuxKernel(cpu)) return;
    seen_.kernel_by_registers = true;
    seen_.stage = BootStage::kKernelStarted;
}

void ScreenWatch::SeeDriveReads(std::uint64_t bytes) { drive_reads_ = bytes; }

bool ScreenWatch::EnterWanted() const {
    if (seen_.stage != BootStage::kMenu) return false;
    if (!enter_sent_) return true;
    if (enters_ >= kMostEnters) return false;
    // Unknown reads say nothing either way: no Enter on a guess.
    const bool reads_still = drive_reads_ && last_enter_reads_ == drive_reads_;
    return reads_still && serial_.Plain().size() == last_enter_plain_ && vga_ == last_enter_vga_;
}

void ScreenWatch::EnterSent() {
    if (!enter_sent_) enter_mark_ = serial_.Plain().size();
    enter_sent_ = true;
    ++enters_;
    last_enter_plain_ = serial_.Plain().size();
    last_enter_vga_ = vga_;
    last_enter_reads_ = drive_reads_;
}

void ScreenWatch::ScreenSilent() {
    if (seen_.stage != BootStage::kStarting || !LoaderStarted()) return;
    seen_.menu_in_graphics = true;
    seen_.menu_seen = true;
    seen_.stage = BootStage::kMenu;
}

// SYSLINUX's banner, or OVMF starting the loader from the stick.
bool ScreenWatch::LoaderStarted() const {
    const std::string_view plain = serial_.Plain();
    if (plain.find("SYSLINUX ") != std::string_view::npos ||
        plain.find("ISOLINUX ") != std::string_view::npos)
        return true;
    for (std::size_t at = 0;
         (at = plain.find("BdsDxe: starting Boot", at)) != std::string_view::npos; ++at) {
        if (LineAround(plain, at).find("USB") != std::string::npos) return true;
    }
    return false;
}

void ScreenWatch::MachineEnded() {
    if (seen_.stage == BootStage::kKernelStarted || seen_.stage == BootStage::kStopped) return;
    Stop(seen_.stage == BootStage::kLoading ? StopCause::kResetAfterHandover
                                            : StopCause::kMachineEnded);
}

void ScreenWatch::TimedOut() {
    if (seen_.stage != BootStage::kKernelStarted && seen_.stage != BootStage::kStopped)
        Stop(StopCause::kTimeOut);
}

void ScreenWatch::Stop(StopCause cause) {
    seen_.cause = cause;
    seen_.stage = BootStage::kStopped;
}

void ScreenWatch::Look() {
    if (seen_.stage == BootStage::kKernelStarted || seen_.stage == BootStage::kStopped) return;
    const std::string_view plain = serial_.Plain();
    // Before Enter every error counts; after it, only what came since, for
    // the menu's own lines do not repeat.
    const std::string_view fresh = plain.substr(enter_sent_ ? enter_mark_ : 0);
    // The VGA screen is read before the menu, or all along where the serial
    // line is silent: an error on it stops the boot at any stage.
    if (LookForError(fresh) || LookForError(JoinRows(vga_))) return;
    if (seen_.stage == BootStage::kStarting) {
        LookForMenu(serial_.Rows());
        if (!seen_.menu_seen) LookForMenu(vga_);
        if (!seen_.menu_seen && fresh.find("\nboot:") != std::string_view::npos) {
            seen_.error_line = "boot:";
            Stop(StopCause::kError);
            return;
        }
    }
    if (enter_sent_) LookForKernel();
}

bool ScreenWatch::LookForError(std::string_view text) {
    // OVMF names each boot option it could not start; the stick's, with no
    // loader for this firmware on it, is the one that matters.
    for (std::size_t at = 0; (at = text.find("failed to load Boot", at)) != std::string_view::npos;
         ++at) {
        // Only a whole line: the option's name comes after the words.
        if (text.find('\n', at) == std::string_view::npos) break;
        if (std::string line = LineAround(text, at); line.find("USB") != std::string::npos) {
            seen_.error_line = std::move(line);
            Stop(StopCause::kError);
            return true;
        }
    }
    for (const std::string_view error : BootErrorTexts()) {
        if (const std::size_t at = text.find(error); at != std::string_view::npos) {
            seen_.error_line = LineAround(text, at);
            Stop(StopCause::kError);
            return true;
        }
    }
    return false;
}

void ScreenWatch::LookForMenu(const std::vector<std::string>& rows) {
    for (std::size_t top = 0; top + 2 < rows.size(); ++top) {
        if (!IsBorder(rows[top])) continue;
        const std::size_t left = rows[top].find(kBoxChar);
        const std::size_t right = rows[top].rfind(kBoxChar);
        auto inside = [&](const std::string& row) { return Inside(row, left, right); };
        std::size_t first = top + 1;
        SeenMenu menu;
        // A title stands between the top border and a separating one.
        if (first + 1 < rows.size() && IsBorder(rows[first + 1])) {
            menu.title = inside(rows[first]);
            first += 2;
        }
        std::size_t row = first;
        for (; row < rows.size() && !IsBorder(rows[row]); ++row) {
            if (std::string entry = inside(rows[row]); !entry.empty())
                menu.entries.push_back(std::move(entry));
        }
        if (row == rows.size() || menu.entries.empty()) continue;
        seen_.menu = std::move(menu);
        seen_.menu_seen = true;
        seen_.stage = BootStage::kMenu;
        return;
    }
}

// After Enter: the loader's "Loading ... ok" lines, then anything that is
// not the loader's is the kernel speaking. A menu drawn in graphics loads
// in silence: all that comes after Enter is the kernel's.
void ScreenWatch::LookForKernel() {
    const std::string_view fresh = std::string_view(serial_.Plain()).substr(enter_mark_);
    std::size_t begin = 0;
    if (const std::size_t loading = fresh.rfind("Loading "); loading != std::string_view::npos) {
        seen_.stage = BootStage::kLoading;
        begin = fresh.find('\n', loading);
        if (begin == std::string_view::npos) return;
        ++begin;
    } else if (!seen_.menu_in_graphics) {
        return;
    }
    while (true) {
        const std::size_t next = fresh.find('\n', begin);
        const std::string line = Trimmed(
            fresh.substr(begin, (next == std::string_view::npos ? fresh.size() : next) - begin));
        if (!line.empty() && !IsLoaderLine(line)) {
            // A line still being written may be the loader's.
            if (next == std::string_view::npos && line.size() < 8) return;
            seen_.kernel_words = line;
            seen_.stage = BootStage::kKernelStarted;
            return;
        }
        if (next == std::string_view::npos) return;
        begin = next + 1;
    }
}

std::vector<std::string> ScreenWatch::LastRows(std::size_t count) const {
    std::vector<std::string> rows = serial_.Rows();
    const bool serial_blank =
        std::all_of(rows.begin(), rows.end(), [](const std::string& r) { return r.empty(); });
    if (serial_blank) rows = vga_;
    // The menu's empty frame says nothing.
    std::erase_if(rows, [](const std::string& r) {
        return r.find_first_not_of(std::string(" ") + kBoxChar) == std::string::npos;
    });
    if (rows.size() > count) rows.erase(rows.begin(), rows.end() - static_cast<long>(count));
    return rows;
}

}  // namespace brinlo::linux_port
