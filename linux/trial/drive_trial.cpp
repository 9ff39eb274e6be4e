/*
 * Boots a drive or image read-only under each firmware in turn and reports what happened against
 * what the drive claims of itself. TryDrive opens the target, refuses anything but a file or a
 * block device nothing of whose disk is in use, reads the drive's claims, and settles the firmware
 * list. It then checks every machine and makes the output folder, all before the first boot. Each
 * boot gets a work folder and a screenshot named after its firmware. The printed verdict and the
 * exit code weigh every boot together.
 */
#include "linux/trial/drive_trial.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/device/exclusive_use.h"
#include "linux/device/mount_checks.h"
#include "linux/device/mount_table.h"
#include "linux/helpers/child_environment.h"
#include "linux/linux_texts.h"
#include "linux/trial/drive_claims.h"
#include "linux/trial/kvm_probe.h"
#include "linux/trial/trial_report.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {
namespace {

// Every refusal before or during a boot exits with this. After all boots, the exit code comes from
// TrialExitCode.
constexpr int kExitNotTried = 1;

std::expected<void, std::string> Refused(std::string_view text,
                                         std::initializer_list<TextField> fields) {
    return std::unexpected(FormatText(Tr(text), fields));
}

// A block device is tried only while nothing of its disk is mounted or held.
std::expected<void, std::string> CheckUnused(const struct stat& st, const std::string& name,
                                             const SystemPaths& system) {
    // Image files are not checked here for mounts or holders.
    if (!S_ISBLK(st.st_mode)) return {};
    const DeviceNumber number{::major(st.st_rdev), ::minor(st.st_rdev)};
    const BlockDevices devices(system.sysfs);
    // The check covers the whole disk, so a mounted partition of it stops the trial. A device with
    // no disk in sysfs is taken as its own disk.
    const DeviceNumber disk = devices.DiskOf(number).value_or(number);
    if (const auto mount_point =
            MountPointOf({std::nullopt, disk}, ReadMountInfo(system.mountinfo), devices)) {
        return Refused(texts::kTryMounted, {{"target", name}, {"mount_point", *mount_point}});
    }
    // After that, nothing may hold the disk's storages, as CheckNotHeld judges them.
    return CheckNotHeld(StoragesOfDevice(disk, devices), name);
}

std::expected<std::string, std::string> MakeFolder(const std::string& wanted) {
    if (!wanted.empty()) {
        std::error_code error;
        // An existing folder is accepted, and its parents are made as needed.
        std::filesystem::create_directories(wanted, error);
        if (error) return std::unexpected(wanted + ": " + error.message());
        return wanted;
    }
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X's in place, which is
    // why it gets the string's own buffer.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brinlo-usb-try-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::unexpected(pattern + ": " + std::strerror(errno));
    return pattern;
}

// The stem names both a firmware's work folder and its screenshot.
std::string_view FileStem(Firmware firmware) {
    switch (firmware) {
        case Firmware::kBios:
            return "bios";
        case Firmware::kUefi64:
            return "uefi-x64";
        case Firmware::kUefi32:
            return "uefi-ia32";
    }
    return "";
}

}  // namespace

int TryDrive(const TrialSettings& settings, std::ostream& out, std::ostream& err) {
    const std::string& name = settings.target;
    // Read-only, and so it stays: QEMU gets only this descriptor.
    const UniqueFd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    // errno still holds the reason from whichever of open or fstat failed.
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        err << FormatText(Tr(texts::kTargetUnreadable),
                          {{"target", name}, {"reason", std::strerror(errno)}})
            << '\n';
        return kExitNotTried;
    }
    // Only a regular file or a block device is tried.
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
        err << FormatText(Tr(texts::kTargetKind), {{"target", name}}) << '\n';
        return kExitNotTried;
    }
    if (const auto unused = CheckUnused(st, name, settings.system); !unused) {
        err << unused.error() << '\n';
        return kExitNotTried;
    }

    // BIOS and 64-bit UEFI are always booted. 32-bit UEFI is booted only when its loader is on the
    // drive.
    std::vector<Firmware> firmwares{Firmware::kBios, Firmware::kUefi64};
    const Environment env = ChildEnvironment();
    const DriveClaims claims = ReadDriveClaims(fd.get(), name);
    // A missing 32-bit UEFI machine is only noted on out, and that firmware is skipped. A missing
    // machine for either of the other two stops the trial.
    if (claims.loaders.uefi32) {
        if (const auto ready = MachineInstalled(Firmware::kUefi32, settings.files, env)) {
            firmwares.push_back(Firmware::kUefi32);
        } else {
            out << ready.error() << '\n';
        }
    }
    for (const Firmware firmware : firmwares) {
        // Every machine is checked before the folder is made or any boot starts.
        if (const auto ready = MachineInstalled(firmware, settings.files, env); !ready) {
            err << ready.error() << '\n';
            return kExitNotTried;
        }
    }
    const auto folder = MakeFolder(settings.folder);
    if (!folder) {
        err << FormatText(Tr(texts::kTryNoFolder), {{"folder", folder.error()}}) << '\n';
        return kExitNotTried;
    }

    out << DescribeClaims(claims) << '\n';
    Accelerator accelerator = ChooseAccelerator(settings.kvm_path);
    // Without KVM, the accelerator's own reason is printed instead.
    out << (accelerator.kvm ? std::string(Tr(texts::kTryWithKvm)) : accelerator.why_not) << '\n';
    std::vector<FirmwareBoot> boots;
    for (const Firmware firmware : firmwares) {
        // The starting line is flushed without a newline, since a boot can take long. The newline
        // follows once the boot is over.
        out << FormatText(Tr(texts::kTryStarting),
                          {{"target", name}, {"firmware", FirmwareName(firmware)}})
            << std::flush;
        MachinePlan plan{.firmware = firmware,
                         .kvm = accelerator.kvm,
                         .work_dir = *folder + "/" + std::string(FileStem(firmware)),
                         .files = settings.files};
        std::error_code error;
        std::filesystem::create_directories(plan.work_dir, error);
        const std::string png = *folder + "/" + std::string(FileStem(firmware)) + ".png";
        auto boot = BootOnce(plan, fd.get(), png, env);
        // A boot that stayed silent under KVM is run once more with the same plan under TCG, and
        // that result replaces the first one.
        if (boot && boot->silent) {
            out << ' '
                << FormatText(Tr(texts::kTryKvmSilent), {{"firmware", FirmwareName(firmware)}})
                << std::flush;
            // The same machine, the same KVM: the other firmwares go to TCG
            // at once.
            accelerator.kvm = false;
            plan.kvm = false;
            boot = BootOnce(plan, fd.get(), png, env);
        }
        out << '\n';
        // A boot that could not run stops the trial, and the reports already printed stay as they
        // are.
        if (!boot) {
            err << FormatText(Tr(texts::kTryNotStarted),
                              {{"firmware", FirmwareName(firmware)}, {"reason", boot.error()}})
                << '\n';
            return kExitNotTried;
        }
        // The claim is attached after the boot, so the report can weigh the result against what
        // the drive claims for this firmware.
        boot->claim = ClaimFor(claims, firmware);
        out << BootReport(*boot);
        boots.push_back(std::move(*boot));
    }
    out << FormatText(Tr(texts::kTryFolder), {{"folder", *folder}}) << '\n';
    // The verdict and the exit code both come from the full list of boots.
    out << TrialVerdict(boots);
    return TrialExitCode(boots);
}

}  // namespace brinlo::linux_port
