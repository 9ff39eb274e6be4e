#include "linux/linux_executor.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/boot_chain.h"
#include "core/byte_units.h"
#include "core/fault_messages.h"
#include "core/layout_views.h"
#include "core/text_format.h"
#include "core/texts.h"
#include "core/translation.h"
#include "core/tree_plan.h"
#include "fat/fat_texts.h"
#include "fat/format/mbr_writer.h"
#include "fat/read/first_sectors.h"
#include "fat/update/boot_backup.h"
#include "linux/boot/placed_files.h"
#include "linux/content_compare.h"
#include "linux/device/uncached_reads.h"
#include "linux/drive_readback.h"
#include "linux/helpers/child_environment.h"
#include "linux/helpers/helper_noise.h"
#include "linux/helpers/interrupts.h"
#include "linux/linux_texts.h"
#include "linux/refusal.h"
#include "linux/write/fresh_volume.h"
#include "linux/write/source_feed.h"
#include "linux/write/source_files.h"
#include "linux/write/source_walk.h"
#include "linux/write/strategy_factory.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

// ldlinux.sys, which the installer carries inside itself; a little more
// than the 6.x file.
constexpr std::uint64_t kLoaderFileBytes = 64 * 1024;
// ldlinux.c32 when the installer's module set cannot be measured.
constexpr std::uint64_t kLoaderModuleBytes = 256 * 1024;
bool IsMenuStep(const Step& step) { return step.role == StepRole::kMenuModule; }

// A step that could not do its work.
StepResult Failed(std::string reason) { return {.exit_code = 1, .reason = std::move(reason)}; }
// A step whose work the target does not show, or that could not be read back.
StepResult Unverified(std::string reason) {
    return {.reason = std::move(reason), .verified = false};
}

}  // namespace

LinuxExecutor::LinuxExecutor(ExecutorSettings settings, ProgressReport& progress)
    : settings_(std::move(settings)),
      progress_(progress),
      env_(ChildEnvironment()),
      strategy_(MakeTargetStrategy(settings_)) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(settings_.source, ec);
    if (!ec) settings_.source = absolute.lexically_normal();
}

std::expected<void, std::string> LinuxExecutor::Check() {
    if (auto tools = CheckTools(); !tools) return tools;
    if (auto opened = strategy_->Open(); !opened) return opened;
    if (auto mbr = CheckMbr(); !mbr) return mbr;
    if (auto tree = Plan(); !tree) return tree;
    warnings_ = plan_->warnings;
    if (std::string boot_code = MissingBootCode(); !boot_code.empty()) {
        warnings_.push_back(std::move(boot_code));
    }
    const auto step_parts = [this] {
        std::vector<DriveLayout> parts;
        for (const Step& step : BuildSteps()) {
            if (step.kind != StepKind::kInstallLoader) parts.push_back(StepFiles(step));
        }
        return parts;
    };
    // An /EFI/BOOT that another loader put there is named before writing.
    const auto look = [this](const fat::FatVolume& volume) {
        if (std::string other = DescribeForeignEfiBoot(volume, plan_->efi); !other.empty()) {
            warnings_.push_back(std::move(other));
        }
    };
    return strategy_->CheckFits(plan_->layout, step_parts, look);
}

std::expected<void, std::string> LinuxExecutor::Plan() {
    if (plan_) return {};
    auto planned = PlanSource();
    if (!planned) return std::unexpected(std::move(planned.error()));
    plan_ = std::make_shared<const SourcePlan>(std::move(*planned));
    return {};
}

std::expected<void, std::string> LinuxExecutor::CheckTools() const {
    // syslinux writes its files through mtools, whatever made the volume.
    std::vector<std::string> tools = strategy_->Tools();
    for (const char* loader_tool : {"syslinux", "mcopy"}) {
        if (std::find(tools.begin(), tools.end(), loader_tool) == tools.end()) {
            tools.emplace_back(loader_tool);
        }
    }
    for (const std::string& tool : tools) {
        if (FindProgram(tool, env_).empty())
            return Refuse(Tr(texts::kToolMissing), {{"program", tool}});
    }
    return {};
}

std::expected<void, std::string> LinuxExecutor::CheckMbr() const {
    if (!settings_.mbr) return {};
    Target* const opened = strategy_->target();
    if (!opened || !opened->is_partition()) {
        return Refuse(Tr(texts::kMbrNotPartition), {{"target", settings_.target}});
    }
    // Only a primary partition can be the one the BIOS starts; known now,
    // not after every file is copied.
    if (opened->partition_number() && *opened->partition_number() > 4) {
        return Refuse(Tr(fat::texts::kMbrNotPrimary), {{"path", settings_.target}});
    }
    if (!std::filesystem::is_regular_file(settings_.mbr_code)) {
        return Refuse(Tr(texts::kMbrMissing), {{"path", settings_.mbr_code}});
    }
    fat::BlockDevice* const disk = opened->disk();
    const auto probe = disk ? fat::ProbeDevice(*disk) : std::unexpected(std::string{});
    if (!probe || probe->gpt || probe->partitions.empty()) {
        return Refuse(Tr(texts::kMbrNoDosTable), {{"disk", opened->disk_name()}});
    }
    return {};
}

// The tree as the drive will hold it, with the root's menu made to run
// under this machine's loader; refused when FAT cannot hold it.
std::expected<SourcePlan, std::string> LinuxExecutor::PlanSource() const {
    std::error_code ec;
    const auto ldlinux = fs::file_size(settings_.modules_dir / "ldlinux.c32", ec);
    LayoutRules rules;
    rules.added_files = {{"/ldlinux.sys", kLoaderFileBytes},
                         {"/ldlinux.c32", ec ? kLoaderModuleBytes : ldlinux}};
    rules.refuse_outside_links = !settings_.follow_links;
    DiskWalk walk;
    // The boot chain's files read as the copy opens them: a file swapped
    // for another since the walk is named before anything is written.
    auto tree =
        PlanTree(settings_.source, walk, rules,
                 FormatText(Tr(texts::kSourceHint), {{"source", settings_.source.string()}}),
                 ReadWholeSource);
    if (!tree) return std::unexpected(std::move(tree.error()));
    SourcePlan plan;
    plan.layout = std::move(tree->layout);
    const BootChainReport& boot = tree->boot;

    const auto swapped = std::make_shared<std::string>();
    auto modules = PlanMenuModules(boot, LayoutReader(plan.layout, ReadWholeSource, swapped),
                                   settings_.modules_dir);
    if (!swapped->empty()) return std::unexpected(*swapped);
    if (!modules) return std::unexpected(std::move(modules.error()));
    plan.menu = std::move(*modules);
    // Files in the root: each replaces the tree's of its name or joins the
    // layout, and no folder is made for them.
    PlaceFiles(plan.layout, plan.menu.root_files);

    // The boot chain read as the loaders resolve names; the files put
    // outside the root and /EFI/BOOT are placed (linux/placed_files, efi_boot).
    const bool menu_supplied = !plan.menu.root_files.empty() || !plan.menu.elsewhere.empty();
    if (auto reachable = CheckBootReachable(boot, menu_supplied); !reachable) {
        return std::unexpected(std::move(reachable.error()));
    }
    plan.placed = PlaceFiles(plan.layout, plan.menu.elsewhere);
    plan.warnings = BootChainWarnings(boot, menu_supplied);
    if (settings_.efi) {
        auto efi = PlanEfiBoot(LayoutReader(plan.layout, ReadWholeSource, swapped),
                               {kEfi64Build, kEfi32Build}, plan.menu.same_as);
        if (!swapped->empty()) return std::unexpected(*swapped);
        if (!efi) return std::unexpected(std::move(efi.error()));
        plan.efi = std::move(*efi);
        const auto efi_placed = PlaceFiles(plan.layout, plan.efi.entries);
        plan.placed.insert(plan.placed.end(), efi_placed.begin(), efi_placed.end());
        plan.warnings.insert(plan.warnings.end(), plan.efi.warnings.begin(),
                             plan.efi.warnings.end());
    }
    // Ready only where the entry the loader starts by itself reaches a
    // kernel that can start there.
    // A refusal names the configuration as the source holds it: the user
    // edits isolinux/isolinux.cfg, not the drive's copy.
    auto starts = CheckDefaultStarts(boot, WrittenFor(plan.efi), [&](const std::string& path) {
        return SourceShown(plan.layout, path, '/');
    });
    if (!starts) return std::unexpected(std::move(starts.error()));
    plan.starts = *starts;
    return plan;
}

// A partition boots only if its disk's MBR carries code that starts it;
// a disk whose MBR has none (as some partitioning tools leave it) gets a
// word before writing, with the option that mends it.
std::string LinuxExecutor::MissingBootCode() const {
    Target* const opened = strategy_->target();
    if (settings_.mbr || !opened || !opened->is_partition()) return {};
    fat::BlockDevice* const disk = opened->disk();
    std::array<std::uint8_t, fat::kMbrBootCodeBytes> code{};
    if (!disk || !disk->ReadAt(0, code)) return {};
    if (std::any_of(code.begin(), code.end(), [](std::uint8_t byte) { return byte != 0; })) {
        return {};
    }
    return FormatText(Tr(texts::kNoBootCode), {{"disk", opened->disk_name()}});
}

std::expected<void, std::string> LinuxExecutor::Prepare() {
    auto prepared = strategy_->Prepare(plan_->layout, progress_);
    if (InterruptSignal() != 0) {
        // Stopped between chunks or after the last: the stop is the news.
        strategy_->Finish();
        return std::unexpected(InterruptedText(InterruptSignal()));
    }
    // The sequence ends here without Finish: what was begun goes now.
    if (!prepared) strategy_->Finish();
    return prepared;
}

DriveLayout LinuxExecutor::StepFiles(const Step& step) const {
    DriveLayout files = StepLayout(plan_->layout, step);
    if (!IsMenuStep(step)) return files;
    // The modules the root needs, and what is placed outside the steps'
    // folders (/EFI/BOOT among them), ride with the menu step.
    for (const auto* added : {&plan_->menu.root_files, &plan_->placed}) {
        for (const DriveEntry& module : *added) {
            const bool listed = std::any_of(
                files.entries.begin(), files.entries.end(), [&](const DriveEntry& entry) {
                    return DrivePathKey(entry.drive_path) == DrivePathKey(module.drive_path);
                });
            if (listed) continue;
            files.entries.push_back(module);
            if (module.folder) continue;
            ++files.files;
            files.bytes += module.size;
        }
    }
    return files;
}

std::size_t LinuxExecutor::CopyIndex(const Step& step) {
    std::size_t index = 0;
    for (const Step& earlier : BuildSteps()) {
        // By role: the number a step shows may be renumbered for the user.
        if (earlier.role == step.role) break;
        if (earlier.kind != StepKind::kInstallLoader) ++index;
    }
    return index;
}

StepResult LinuxExecutor::Run(const Step& step) {
    StepResult result = RunStep(step);
    if (const int signal_number = InterruptSignal(); signal_number != 0) {
        // Whatever the step reported (a helper ends by the same signal),
        // the user asked to stop: say only that, and what the target holds.
        return {.exit_code = result.exit_code != 0 ? result.exit_code : 128 + signal_number,
                .reason = InterruptedText(signal_number),
                .verified = result.verified,
                .stopped = true};
    }
    if (!result.succeeded()) {
        // A failed step leaves the target as a stop does; the user hears which.
        if (!result.reason.empty()) result.reason += '\n';
        result.reason += strategy_->State();
    }
    return result;
}

std::string LinuxExecutor::InterruptedText(int signal_number) const {
    std::string state;
    if (completed_.empty()) {
        state = Tr(texts::kNoStepCompleted);
    } else {
        std::string steps;
        for (const int number : completed_) {
            if (!steps.empty()) steps += Tr(texts::kListSeparator);
            steps += std::to_string(number);
        }
        state = FormatText(Tr(texts::kStepsCompleted), {{"steps", steps}});
    }
    state += strategy_->State();
    return FormatText(Tr(texts::kInterrupted),
                      {{"signal", ::strsignal(signal_number)}, {"state", state}});
}

StepResult LinuxExecutor::RunStep(const Step& step) {
    const std::string what = DescribeStep(step, SourceName(step), TargetName(step));
    if (step.kind == StepKind::kInstallLoader) {
        if (settings_.verify) {
            const StepResult compared = Verify(step);
            if (!compared.succeeded()) return compared;
        }
        progress_.StepStarted(step.number, what, 0, 0);
        StepResult installed = InstallLoader();
        if (!installed.succeeded()) return installed;
        // The last step: what the run made becomes the user's.
        if (auto completed = strategy_->Complete(); !completed) return Failed(completed.error());
        progress_.StepDone();
        return installed;
    }
    const DriveLayout part = StepFiles(step);
    const std::uint64_t tree_files = StepFileCount(plan_->layout, step);
    progress_.StepStarted(step.number, what, part.bytes, part.files, part.files - tree_files);
    if (IsMenuStep(step) && !plan_->menu.note.empty()) progress_.Note(plan_->menu.note);
    const CopyResult copied = strategy_->Copy(CopyIndex(step), part, progress_);
    if (copied.volume_changed) contents_.reset();
    if (!copied.written) return Failed(copied.written.error());
    if (copied.volume_changed) {
        // What this step wrote is read back, not the whole volume again.
        const bool folder_step = step.kind == StepKind::kCopyFolder;
        std::string folder = folder_step ? step.target : "/";
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        DriveContents own;
        if (auto loaded =
                own.LoadPart(target().device(), target().volume_offset(), folder, folder_step);
            !loaded) {
            return Unverified(loaded.error());
        }
        // And the folders placed outside the root that a file step made.
        for (const DriveEntry& entry : part.entries) {
            if (folder_step || !entry.folder ||
                entry.drive_path.find('/', 1) != std::string::npos) {
                continue;
            }
            if (auto loaded = own.LoadPart(target().device(), target().volume_offset(),
                                           std::string(entry.drive_path), true);
                !loaded) {
                return Unverified(loaded.error());
            }
        }
        if (const auto written = CheckWritten(own, part); !written) {
            return Unverified(written.error());
        }
    } else if (const auto written = CheckStepWritten(part); !written) {
        // The volume holds the step's share already; it must be there.
        return Unverified(written.error());
    }
    progress_.StepDone();
    completed_.push_back(step.number);
    return {};
}

// A fresh volume, which no step changes, is read once for all their checks.
std::expected<void, std::string> LinuxExecutor::CheckStepWritten(const DriveLayout& part) {
    if (!contents_) {
        DriveContents& contents = contents_.emplace();
        if (auto loaded = contents.Load(target().device(), target().volume_offset()); !loaded) {
            contents_.reset();
            return loaded;
        }
    }
    return CheckWritten(*contents_, part);
}

int LinuxExecutor::ShownNumber(const Step& step) const {
    int number = step.number - kFirstListedStep + 1;
    if (settings_.create_image_bytes || settings_.format) number += kFreshWriteStep;
    if (step.kind == StepKind::kInstallLoader && settings_.verify) ++number;
    return number;
}

StepResult LinuxExecutor::Verify(const Step& step) {
    // The comparison comes just before the loader's step.
    progress_.StepStarted(step.number - 1,
                          FormatText(Tr(texts::kVerifying), {{"target", settings_.target}}),
                          plan_->layout.bytes, plan_->layout.files);
    // From the medium where the system allows it, not from the cache.
    const std::optional<UncachedReads> uncached =
        UncachedReads::Open(target().device(), target().fd(), settings_.target);
    const fat::BlockDevice& device =
        uncached ? static_cast<const fat::BlockDevice&>(*uncached) : target().device();
    // The sources from the feed several targets share, else from one of
    // its own; compared, the others do not wait for this target any more.
    const auto compared = CompareContents(
        device, target().volume_offset(), plan_->layout,
        [&](std::uint64_t bytes, std::uint64_t files) { progress_.Advance(bytes, files); },
        std::move(compare_seat_), StopAsked);
    if (!compared) return Unverified(compared.error());
    progress_.StepDone();
    return {};
}

StepResult LinuxExecutor::InstallLoader() {
    Target& drive = target();
    contents_.reset();
    const ChildOutput installed =
        RunChildCaptured({"syslinux", "--install", "--offset",
                          std::to_string(drive.volume_offset()), HelperTargetPath()},
                         env_, drive.fd());
    NoteLines(progress_, WithoutHelperNoise(installed.text));
    if (installed.exit_code != 0) return {.exit_code = installed.exit_code, .reason = {}};
    if (const auto loader = CheckLoaderInstalled(drive.device(), drive.volume_offset()); !loader) {
        return Unverified(loader.error());
    }
    // The installer rewrote the boot sector alone; FAT32's copy follows it.
    if (const auto backup = fat::RefreshBootBackup(drive.device(), drive.volume_offset());
        !backup) {
        return Failed(FormatText(Tr(texts::kBootBackupNotWritten), {{"reason", backup.error()}}));
    }
    if (!settings_.mbr) return {};
    if (const auto written =
            fat::WriteBootRecord(*drive.disk(), *drive.partition_number(), settings_.mbr_code);
        !written) {
        return Failed(FormatText(Tr(texts::kMbrNotWritten), {{"reason", written.error()}}));
    }
    return {};
}

std::expected<std::string, std::string> LinuxExecutor::Conclude() {
    return std::string(Tr(brinlo::texts::kDoneText));
}

void LinuxExecutor::Finish() {
    progress_.End();
    strategy_->Finish();
}

std::string LinuxExecutor::SourceName(const Step& step) const { return step.source; }

std::string LinuxExecutor::TargetName(const Step& step) const {
    if (step.kind == StepKind::kInstallLoader) return settings_.target;
    return settings_.target + ":" + step.target;
}

std::string LinuxExecutor::Firmwares() const {
    return DescribeFirmwares(plan_->efi, plan_->starts, MissingBootCode().empty());
}

std::string LinuxExecutor::Summary() const {
    return Described() + '\n' + SourceSummary() + MbrLine();
}

std::string LinuxExecutor::TargetSummary() const { return Described() + MbrLine(); }

std::string LinuxExecutor::Described() const {
    std::string text = strategy_->Describe();
    // A name with a newline or an escape sequence in it must not forge or
    // hide a line of what the user confirms.
    if (const std::string shown = PrintablePath(settings_.target); shown != settings_.target) {
        for (std::size_t at = text.find(settings_.target); at != std::string::npos;
             at = text.find(settings_.target, at + shown.size())) {
            text.replace(at, settings_.target.size(), shown);
        }
    }
    return text;
}

std::string LinuxExecutor::MbrLine() const {
    Target* const opened = strategy_->target();
    if (!settings_.mbr || !opened || !opened->partition_number()) return {};
    return '\n' + FormatText(Tr(texts::kSummaryMbr),
                             {{"disk", opened->disk_name()},
                              {"number", std::to_string(*opened->partition_number())}});
}

std::string LinuxExecutor::SourceSummary() const {
    const DriveLayout& layout = plan_->layout;
    std::string text =
        FormatText(Tr(texts::kSummarySource), {{"source", PrintablePath(settings_.source.string())},
                                               {"files", std::to_string(layout.files)},
                                               {"bytes", FormatBytes(layout.bytes)}});
    if (layout.links_followed > 0) {
        text += '\n';
        text += FormatText(Tr(texts::kSummaryLinks),
                           {{"links", std::to_string(layout.links_followed)}});
    }
    text += '\n';
    text += Firmwares();
    return text;
}

}  // namespace brinlo::linux_port
