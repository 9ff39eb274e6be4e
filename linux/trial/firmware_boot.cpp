#include "linux/trial/firmware_boot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "linux/helpers/interrupts.h"
#include "linux/trial/hmp_monitor.h"
#include "linux/trial/machine_state.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Small against the menu's second under TCG: reading the log is cheap.
constexpr milliseconds kTick{50};
constexpr milliseconds kLookEvery{1000};
// The menu draws, then reads keys: Enter is sent a moment after it shows,
// and looked at again after a while, in case the first came too early
// (the watch says whether it did).
constexpr milliseconds kEnterDelay{500};
constexpr milliseconds kEnterAgain{5000};
// Under KVM a firmware speaks on the serial line within seconds (OVMF at
// once, the loader when its configuration says SERIAL); silence or no menu
// sends the boot to TCG.
constexpr seconds kKvmSilence{15};
// The loader started and the serial line and text screen then stay still
// this long: its menu is drawn in graphics. Longer under TCG, where a
// menu module may take seconds to load.
constexpr seconds kGraphicsSilenceKvm{5};
constexpr seconds kGraphicsSilenceTcg{15};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bytes added to the serial log since `offset`.
std::string ReadFrom(const std::string& path, std::size_t& offset) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(static_cast<std::streamoff>(offset));
    std::ostringstream text;
    text << in.rdbuf();
    std::string bytes = text.str();
    offset += bytes.size();
    return bytes;
}

milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

}  // namespace

BootLimits LimitsFor(bool kvm) {
    return kvm ? BootLimits{seconds(30), seconds(90)} : BootLimits{seconds(150), seconds(180)};
}

std::expected<FirmwareBoot, std::string> BootOnce(const MachinePlan& plan, int drive_fd,
                                                  const std::string& screenshot,
                                                  const Environment& env) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (plan.firmware == Firmware::kUefi32) {
        fs::copy_file(plan.files.ovmf32_vars, VariablesCopyPath(plan),
                      fs::copy_options::overwrite_existing, error);
        if (error) return std::unexpected(plan.files.ovmf32_vars + ": " + error.message());
    }
    fs::remove(MonitorPath(plan), error);
    const std::string qemu_log = plan.work_dir + "/qemu.log";
    const UniqueFd log(::open(qemu_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!log) return std::unexpected(qemu_log);

    FirmwareBoot boot;
    boot.firmware = plan.firmware;
    boot.kvm = plan.kvm;
    boot.limits = LimitsFor(plan.kvm);
    const auto started = Clock::now();
    const auto pid = StartChild(QemuArgv(plan), env, log.get(), drive_fd);
    if (!pid) return std::unexpected(std::string(QemuProgram(plan.firmware)));

    ScreenWatch watch;
    auto monitor = HmpMonitor::Connect(MonitorPath(plan), seconds(10));
    std::size_t serial_offset = 0;
    bool any_serial = false;
    bool ended = false;
    auto last_look = started;
    std::optional<Clock::time_point> menu_at;
    std::optional<Clock::time_point> enter_at;  // the first
    // When Enter is next looked at; never, once the watch wants no more.
    constexpr Clock::time_point kNever = Clock::time_point::max();
    Clock::time_point enter_due = kNever;
    auto see_reads = [&] {
        if (const auto stats = monitor->Command("info blockstats")) {
            if (const auto reads = ParseDriveReads(*stats, kDriveId)) watch.SeeDriveReads(*reads);
        }
    };
    // QEMU may write the file after it answered: whether there is one is
    // looked at once it has ended.
    fs::remove(screenshot, error);
    auto take_screenshot = [&] { (void)monitor->Command("screendump " + screenshot + " -f png"); };
    bool loading_shot = false;
    // A menu drawn in graphics is what the screenshot is for: it is kept.
    bool menu_shot = false;
    auto last_change = started;
    std::vector<std::string> last_vga;
    const seconds graphics_silence = plan.kvm ? kGraphicsSilenceKvm : kGraphicsSilenceTcg;
    while (monitor) {
        const std::string bytes = ReadFrom(SerialLogPath(plan), serial_offset);
        if (!bytes.empty()) {
            any_serial = true;
            last_change = Clock::now();
            watch.FeedSerial(bytes);
        }
        if (const auto code = ChildExitCode(*pid)) {
            ended = true;
            watch.FeedSerial(ReadFrom(SerialLogPath(plan), serial_offset));
            watch.MachineEnded();
        }
        const BootStage stage = watch.stage();
        if (stage == BootStage::kLoading && !loading_shot && !menu_shot && !ended) {
            loading_shot = true;
            take_screenshot();
        }
        if (stage == BootStage::kKernelStarted || stage == BootStage::kStopped || StopAsked())
            break;
        const auto now = Clock::now();
        if (now - last_look >= kLookEvery) {
            last_look = now;
            if (plan.firmware == Firmware::kBios &&
                (stage == BootStage::kStarting || !any_serial)) {
                if (const auto xp = monitor->Command("xp /" + std::to_string(kVgaCells) + "hx " +
                                                     std::to_string(kVgaTextAddress))) {
                    std::vector<std::string> rows = VgaRows(*xp);
                    if (rows != last_vga) last_change = now;
                    last_vga = rows;
                    watch.SeeScreen(std::move(rows));
                }
            }
            if (stage == BootStage::kStarting && now - last_change >= graphics_silence) {
                watch.ScreenSilent();
                if (watch.seen().menu_in_graphics) {
                    take_screenshot();
                    menu_shot = true;
                }
            }
            if (enter_at) {
                if (const auto text = monitor->Command("info registers"))
                    if (const auto cpu = ParseRegisters(*text)) watch.SeeRegisters(*cpu);
            }
        }
        if (watch.menu_seen() && !menu_at) {
            menu_at = now;
            enter_due = now + kEnterDelay;
            boot.to_menu = Since(started);
        }
        if (now >= enter_due) {
            see_reads();
            enter_due = kNever;
            if (watch.EnterWanted()) {
                (void)monitor->Command("sendkey ret");
                watch.EnterSent();
                if (!enter_at) enter_at = now;
                enter_due = now + kEnterAgain;
            }
        }
        if (plan.kvm && !any_serial && now - started >= kKvmSilence && !watch.menu_seen()) {
            boot.silent = true;
            break;
        }
        const bool late = enter_at ? now - *enter_at >= boot.limits.to_kernel
                                   : now - started >= boot.limits.to_menu;
        if (late) {
            watch.TimedOut();
            break;
        }
        std::this_thread::sleep_for(kTick);
    }
    if (watch.stage() == BootStage::kKernelStarted) boot.to_kernel = Since(started);
    // Under KVM a machine that ended or stood still before any menu or
    // error: KVM cannot run this firmware here (SMM, real-mode loaders).
    if (plan.kvm && !watch.menu_seen() && watch.cause() != StopCause::kError) boot.silent = true;
    // The screen as it was at the end, to look at; a machine that reset is
    // gone by then and keeps the one taken while the loader loaded.
    if (!ended && monitor && !menu_shot) take_screenshot();
    if (!ended) EndChild(*pid);
    if (fs::exists(screenshot, error)) boot.screenshot = screenshot;
    boot.seen = watch.seen();
    boot.last_rows = watch.LastRows();
    boot.qemu_output = ReadWhole(qemu_log);
    if (!monitor && boot.seen.stage == BootStage::kStarting) {
        boot.seen.stage = BootStage::kStopped;
        boot.seen.cause = StopCause::kMachineEnded;
    }
    return boot;
}

}  // namespace brinlo::linux_port
