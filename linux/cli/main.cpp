// brinlo-usb: prepares a FAT partition or a disk image as a Brinlo boot
// drive from the command line.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "core/build_sequence.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "linux/cli/batch_run.h"
#include "linux/cli/disk_listing.h"
#include "linux/cli/locale_output.h"
#include "linux/cli/options.h"
#include "linux/cli/target_naming.h"
#include "linux/cli/terminal_prompter.h"
#include "linux/cli/tool_versions.h"
#include "linux/cli/translation.h"
#include "linux/device/disk_inventory.h"
#include "linux/helpers/child_environment.h"
#include "linux/helpers/interrupts.h"
#include "linux/linux_executor.h"
#include "linux/linux_texts.h"
#include "linux/progress_report.h"
#include "linux/trial/drive_trial.h"

namespace {

constexpr int kExitUsage = 2;
// --try could not boot the drive at all (QEMU or a firmware missing).
constexpr int kExitNotTried = 1;

// Several targets of which some are ready and some are not.
constexpr int kExitSomeReady = 3;

// The one place that turns how a run ended into the exit code, for one
// target or several. A run a signal stopped exits as a shell reports a
// program that signal ended: 128 + its number (130 for Ctrl-C, 129 for a
// closed terminal). Several targets: 0 only when every one is ready, 3
// when some are, 1 when none is.
int ExitCodeFor(const std::vector<brinlo::Outcome>& outcomes, int interrupt_signal) {
    const auto ready = static_cast<std::size_t>(
        std::count(outcomes.begin(), outcomes.end(), brinlo::Outcome::kSucceeded));
    if (ready == outcomes.size()) return 0;
    if (interrupt_signal != 0) return 128 + interrupt_signal;
    return ready > 0 ? kExitSomeReady : 1;
}

brinlo::linux_port::TrialSettings TrialOf(const std::string& target) {
    brinlo::linux_port::TrialSettings settings;
    settings.target = target;
    // Another KVM device, or none (/dev/null): for measuring TCG where KVM
    // works.
    if (const char* kvm = std::getenv("BRINLO_USB_KVM_DEVICE"); kvm && *kvm)
        settings.kvm_path = kvm;
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace brinlo::linux_port;
    using brinlo::Tr;
    // Read and write buffers come and go with every file; mapped, they go
    // back to the system when freed rather than scatter the heap, whose
    // size would then be the run's peak.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Without its catalogue the tool speaks Chinese, its own language.
    (void)SpeakLanguage(MessageLanguage(LocaleVariables::FromEnvironment()), CatalogueFolder());
    // Under zh_CN.GB18030 and the like, what is printed is in that set.
    const LocaleOutput converted;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto parsed = ParseOptions(args);
    if (!parsed) {
        std::cerr << brinlo::FormatText(Tr(texts::kUsageError), {{"problem", parsed.error()}})
                  << '\n';
        return kExitUsage;
    }
    const Options& options = *parsed;
    if (options.help) {
        std::cout << Tr(texts::kHelp);
        return 0;
    }
    if (options.version) {
        std::cout << VersionReport(ChildEnvironment());
        return 0;
    }
    if (options.list) {
        const auto disks = ReadDiskInventory(SystemPaths{});
        std::cout << (options.json ? DiskListingJson(disks) : DiskListingText(disks));
        return 0;
    }

    CatchInterrupts();
    if (options.trial_only) return TryDrive(TrialOf(options.target), std::cout, std::cerr);
    ProgressReport progress(std::cerr, ::isatty(STDERR_FILENO) == 1);
    ExecutorSettings settings;
    settings.source = options.source;
    settings.target = options.target;
    settings.create_image_bytes = options.create_image_bytes;
    settings.mbr = options.mbr;
    settings.verify = options.verify;
    settings.format = options.format;
    settings.force = options.force;
    settings.efi = options.efi;
    settings.follow_links = options.follow_links;
    // Only an existing volume keeps what it held beside the new files.
    const std::string_view confirmation = options.format               ? texts::kConfirmFormatText
                                          : options.create_image_bytes ? texts::kConfirmNewImageText
                                                                       : texts::kConfirmText;
    if (options.targets.size() > 1) {
        // The outcomes first: the signal is read once the writes have ended.
        const auto outcomes = RunSeveral(options, settings, confirmation);
        return ExitCodeFor(outcomes, InterruptSignal());
    }
    LinuxExecutor executor(std::move(settings), progress);
    // A stable name is shown with the device it leads to wherever it is named.
    const TargetNaming naming(options.target);
    TerminalPrompter terminal(std::cin, std::cout, std::cerr, options.yes,
                              [&executor, &naming] { return naming(executor.Summary()); });
    TargetNamingPrompter prompter(terminal, naming);
    const brinlo::Outcome outcome = brinlo::RunBuildSequence(
        executor, prompter, Tr(confirmation),
        [&executor](const brinlo::Step& step) { return executor.ShownNumber(step); });
    if (outcome == brinlo::Outcome::kSucceeded) std::cout << executor.Firmwares() << '\n';
    const int code = ExitCodeFor({outcome}, InterruptSignal());
    if (!options.trial || code != 0) return code;
    // Tried once written and read back; a drive QEMU cannot be found for
    // stays made.
    const int tried = TryDrive(TrialOf(options.target), std::cout, std::cerr);
    return tried == kExitNotTried ? 0 : tried;
}
