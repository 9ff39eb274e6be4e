#include "linux/trial/qemu_command.h"

#include <unistd.h>

#include <vector>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace {

// Memory enough for a netboot installer's kernel to start; little enough
// to be quick to set up.
constexpr std::string_view kMemory = "512";

bool Readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

}  // namespace

std::string_view FirmwareName(Firmware firmware) {
    switch (firmware) {
        case Firmware::kBios:
            return "BIOS";
        case Firmware::kUefi64:
            return "UEFI x64";
        case Firmware::kUefi32:
            return "UEFI ia32";
    }
    return "";
}

std::string_view QemuProgram(Firmware firmware) {
    return firmware == Firmware::kUefi32 ? "qemu-system-i386" : "qemu-system-x86_64";
}

std::expected<void, std::string> MachineInstalled(Firmware firmware, const FirmwareFiles& files,
                                                  const Environment& env) {
    std::vector<std::string> missing;
    std::vector<std::string> packages;
    if (FindProgram(std::string(QemuProgram(firmware)), env).empty()) {
        missing.emplace_back(QemuProgram(firmware));
        packages.emplace_back("qemu-system-x86");
    }
    if (firmware == Firmware::kUefi64 && !Readable(files.ovmf64)) {
        missing.push_back(files.ovmf64);
        packages.emplace_back("ovmf");
    }
    if (firmware == Firmware::kUefi32 &&
        (!Readable(files.ovmf32_code) || !Readable(files.ovmf32_vars))) {
        missing.push_back(files.ovmf32_code);
        packages.emplace_back("ovmf-ia32");
    }
    if (missing.empty()) return {};
    auto join = [](const std::vector<std::string>& items) {
        std::string out;
        for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
        return out;
    };
    return std::unexpected(
        FormatText(Tr(texts::kTryMissingMachine), {{"firmware", FirmwareName(firmware)},
                                                   {"missing", join(missing)},
                                                   {"packages", join(packages)}}));
}

std::string SerialLogPath(const MachinePlan& plan) { return plan.work_dir + "/serial.log"; }
std::string MonitorPath(const MachinePlan& plan) { return plan.work_dir + "/monitor.sock"; }
std::string VariablesCopyPath(const MachinePlan& plan) { return plan.work_dir + "/vars.fd"; }

Argv QemuArgv(const MachinePlan& plan) {
    Argv argv{std::string(QemuProgram(plan.firmware))};
    auto add = [&argv](std::initializer_list<std::string> items) {
        argv.insert(argv.end(), items);
    };
    if (plan.firmware == Firmware::kUefi32) {
        // Debian builds the 32-bit firmware only with Secure Boot support,
        // which needs SMM on q35; the empty variable store enrols no keys,
        // so Secure Boot stays off.
        add({"-machine", std::string("q35,smm=on,accel=") + (plan.kvm ? "kvm" : "tcg"), "-global",
             "driver=cfi.pflash01,property=secure,value=on", "-drive",
             "if=pflash,format=raw,unit=0,readonly=on,file=" + plan.files.ovmf32_code, "-drive",
             "if=pflash,format=raw,unit=1,file=" + VariablesCopyPath(plan)});
    } else {
        add({"-machine", std::string("accel=") + (plan.kvm ? "kvm" : "tcg")});
        if (plan.firmware == Firmware::kUefi64) add({"-bios", plan.files.ovmf64});
    }
    // The drive goes in as the descriptor this program opened read-only:
    // QEMU may only open it through that set, in that mode, and the
    // snapshot keeps the guest's writes in a temporary file.
    // No network card: the firmware would try PXE and HTTP boot for minutes
    // before it says that the stick did not boot.
    add({"-m", std::string(kMemory), "-display", "none", "-no-reboot", "-nic", "none", "-add-fd",
         "fd=" + std::to_string(kChildTargetFd) + ",set=1", "-drive",
         "file=/dev/fdset/1,format=raw,if=none,id=" + std::string(kDriveId) +
             ",snapshot=on,file.locking=off",
         "-device", "qemu-xhci", "-device", "usb-storage,drive=" + std::string(kDriveId), "-serial",
         "file:" + SerialLogPath(plan), "-monitor",
         "unix:" + MonitorPath(plan) + ",server=on,wait=off"});
    return argv;
}

}  // namespace brinlo::linux_port
