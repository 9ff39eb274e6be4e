#include "linux/linux_executor.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/boot_chain.h"
#include "core/byte_units.h"
#include "core/fault_messages.h"
#include "core/layout_views.h"
#include "core/target_fit.h"
#include "core/text_format.h"
#include "core/texts.h"
#include "core/translation.h"
#include "core/tree_plan.h"
#include "linux/boot_sector.h"
#include "linux/child_environment.h"
#include "linux/drive_readback.h"
#include "linux/fat_reader.h"
#include "linux/fresh_disk.h"
#include "linux/interrupts.h"
#include "linux/linux_texts.h"
#include "linux/mtools_copier.h"
#include "linux/placed_files.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

// ldlinux.sys, which the installer carries inside itself; a little more
// than the 6.x file.
constexpr std::uint64_t kLoaderFileBytes = 64 * 1024;
// ldlinux.c32 when the installer's module set cannot be measured.
constexpr std::uint64_t kLoaderModuleBytes = 256 * 1024;
// FAT32 needs 65,525 clusters; with 512-byte clusters and the partition's
// start, no smaller image can hold one.
constexpr std::uint64_t kSmallestImage = 34 * 1024 * 1024;

bool IsMenuStep(const Step& step) { return step.role == StepRole::kMenuModule; }

std::unexpected<std::string> Refuse(std::string_view pattern,
                                    std::initializer_list<TextField> fields) {
    return std::unexpected(FormatText(pattern, fields));
}

}  // namespace

LinuxExecutor::LinuxExecutor(ExecutorSettings settings, ProgressReport& progress)
    : settings_(std::move(settings)), progress_(progress), env_(ChildEnvironment()) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(settings_.source, ec);
    if (!ec) settings_.source = absolute.lexically_normal();
}

std::expected<void, std::string> LinuxExecutor::Check() {
    if (auto tools = CheckTools(); !tools) return tools;
    if (settings_.format) {
        auto disk = CheckDiskToFormat(settings_.target, settings_.system, settings_.force);
        if (!disk) return std::unexpected(std::move(disk.error()));
        facts_ = std::move(disk->facts);
        disk_info_ = disk->info;
        auto lock = TargetLock::Acquire(settings_.target);
        if (!lock) return std::unexpected(std::move(lock.error()));
        lock_.emplace(std::move(*lock));
    } else if (settings_.create_image_bytes) {
        if (*settings_.create_image_bytes < kSmallestImage) {
            return Refuse(Tr(texts::kBadImageSize),
                          {{"size", FormatBytes(*settings_.create_image_bytes)},
                           {"minimum", FormatBytes(kSmallestImage)}});
        }
        if (auto fresh = CheckNewImage(settings_.target); !fresh) return fresh;
    } else {
        auto facts = CheckTarget(settings_.target, settings_.system);
        if (!facts) return std::unexpected(std::move(facts.error()));
        facts_ = std::move(*facts);
        auto lock = TargetLock::Acquire(settings_.target);
        if (!lock) return std::unexpected(std::move(lock.error()));
        lock_.emplace(std::move(*lock));
    }
    if (auto mbr = CheckMbr(); !mbr) return mbr;
    if (auto tree = PlanSource(); !tree) return tree;
    return CheckTargetHolds();
}

std::expected<void, std::string> LinuxExecutor::CheckTools() const {
    // A new image is written in-process; adding to a volume takes mtools.
    std::vector<std::string> tools{"syslinux"};
    if (!settings_.create_image_bytes) tools.insert(tools.begin(), {"mcopy", "mmd", "mdir"});
    for (const std::string& tool : tools) {
        if (FindProgram(tool, env_).empty())
            return Refuse(Tr(texts::kToolMissing), {{"program", tool}});
    }
    return {};
}

std::expected<void, std::string> LinuxExecutor::CheckMbr() const {
    if (!settings_.mbr) return {};
    const bool partition =
        facts_ && ((facts_->kind == TargetKind::kPartition && facts_->disk) || facts_->offset != 0);
    if (!partition) return Refuse(Tr(texts::kMbrNotPartition), {{"target", settings_.target}});
    if (!fs::is_regular_file(settings_.mbr_code)) {
        return Refuse(Tr(texts::kMbrMissing), {{"path", settings_.mbr_code}});
    }
    const std::string disk = DiskPath();
    const auto probe = ProbeFile(disk);
    if (!probe || probe->gpt || probe->partitions.empty()) {
        return Refuse(Tr(texts::kMbrNoDosTable), {{"disk", disk}});
    }
    return {};
}

// The tree as the drive will hold it, with the root's menu made to run
// under this machine's loader; refused when FAT cannot hold it.
std::expected<void, std::string> LinuxExecutor::PlanSource() {
    std::error_code ec;
    const auto ldlinux = fs::file_size(settings_.modules_dir / "ldlinux.c32", ec);
    const LayoutRules rules{
        {{"/ldlinux.sys", kLoaderFileBytes}, {"/ldlinux.c32", ec ? kLoaderModuleBytes : ldlinux}},
        true,
        0,
        ""};
    auto plan = PlanTree(settings_.source, rules,
                         FormatText(Tr(texts::kSourceHint), {{"source", settings_.source.string()}}));
    if (!plan) return std::unexpected(std::move(plan.error()));
    layout_ = std::move(plan->layout);
    const BootChainReport& boot = plan->boot;

    auto modules = PlanMenuModules(boot, LayoutReader(layout_), settings_.modules_dir);
    if (!modules) return std::unexpected(std::move(modules.error()));
    menu_ = std::move(*modules);
    for (const DriveEntry& file : menu_.root_files) {
        const auto same = std::find_if(
            layout_.entries.begin(), layout_.entries.end(), [&](const DriveEntry& entry) {
                return DrivePathKey(entry.drive_path) == DrivePathKey(file.drive_path);
            });
        if (same != layout_.entries.end()) {
            *same = file;
        } else {
            layout_.entries.push_back(file);
        }
    }

    // The boot chain read as the loaders resolve names; the files put
    // outside the root and /EFI/BOOT are placed (linux/placed_files, efi_boot).
    const bool menu_supplied = !menu_.root_files.empty() || !menu_.elsewhere.empty();
    if (auto reachable = CheckBootReachable(boot, menu_supplied); !reachable) return reachable;
    placed_ = PlaceFiles(layout_, menu_.elsewhere);
    warnings_ = BootChainWarnings(boot, menu_supplied);
    if (settings_.efi) {
        auto efi = PlanEfiBoot(LayoutReader(layout_), {kEfi64Build, kEfi32Build}, menu_.same_as);
        if (!efi) return std::unexpected(std::move(efi.error()));
        efi_ = std::move(*efi);
        const auto efi_placed = PlaceFiles(layout_, efi_.entries);
        placed_.insert(placed_.end(), efi_placed.begin(), efi_placed.end());
        warnings_.insert(warnings_.end(), efi_.warnings.begin(), efi_.warnings.end());
    }
    if (std::string boot_code = MissingBootCode(); !boot_code.empty()) {
        warnings_.push_back(std::move(boot_code));
    }
    return {};
}

// A partition boots only if its disk's MBR carries code that starts it;
// a disk whose MBR has none (as some partitioning tools leave it) gets a
// word before writing, with the option that mends it.
std::string LinuxExecutor::MissingBootCode() const {
    if (settings_.mbr || !facts_) return {};
    const bool partition =
        (facts_->kind == TargetKind::kPartition && facts_->disk) || facts_->offset != 0;
    if (!partition) return {};
    const std::string disk = DiskPath();
    const UniqueFd fd(::open(disk.c_str(), O_RDONLY | O_CLOEXEC));
    std::array<std::uint8_t, kMbrBootCodeBytes> code{};
    if (!fd ||
        ::pread(fd.get(), code.data(), code.size(), 0) != static_cast<ssize_t>(code.size())) {
        return {};
    }
    if (std::any_of(code.begin(), code.end(), [](std::uint8_t byte) { return byte != 0; })) {
        return {};
    }
    return FormatText(Tr(texts::kNoBootCode), {{"disk", disk}});
}

// What an existing target already holds must leave room for the tree and
// not stand where the steps write the other kind of thing. Free space is
// counted from the FAT itself: the free count a volume keeps is often
// stale on drives that were used elsewhere.
std::expected<void, std::string> LinuxExecutor::CheckTargetHolds() {
    if (settings_.create_image_bytes) return PlanFreshVolume(*settings_.create_image_bytes);
    if (settings_.format) {
        if (disk_info_.bytes < kSmallestImage) {
            return Refuse(Tr(texts::kBadImageSize), {{"size", FormatBytes(disk_info_.bytes)},
                                                     {"minimum", FormatBytes(kSmallestImage)}});
        }
        return PlanFreshVolume(disk_info_.bytes);
    }
    const auto volume = FatVolume::Open(settings_.target, Offset());
    if (!volume) {
        return Refuse(Tr(texts::kFreeUnknown),
                      {{"target", settings_.target}, {"reason", volume.error()}});
    }
    free_bytes_ = volume->FreeBytes();
    if (std::string other = DescribeForeignEfiBoot(*volume, efi_); !other.empty()) {
        warnings_.push_back(std::move(other));
    }
    const auto contents = DriveContents::Read(settings_.target, Offset());
    if (!contents) {
        return Refuse(Tr(texts::kFreeUnknown),
                      {{"target", settings_.target}, {"reason", contents.error()}});
    }
    const auto conflicts =
        KindConflicts(layout_, [&](const std::string& path) { return contents->KindOf(path); });
    if (!conflicts.empty()) return std::unexpected(DescribeFaults(conflicts));
    return CheckSpace(layout_, volume->cluster_bytes(), free_bytes_, settings_.target);
}

std::expected<void, std::string> LinuxExecutor::Prepare() {
    if (!fresh_) return {};
    auto written = WriteFreshImage();
    if (written && InterruptSignal() != 0) {
        written = Refuse(Tr(texts::kInterrupted),
                         {{"signal", ::strsignal(InterruptSignal())}, {"state", TargetState()}});
    }
    // The image is this run's own: one that cannot be finished goes again.
    if (!written && created_) {
        lock_.reset();
        ::unlink(settings_.target.c_str());
    }
    return written;
}

std::expected<void, std::string> LinuxExecutor::PlanFreshVolume(std::uint64_t disk_bytes) {
    auto planned = FreshDisk::Plan(layout_, disk_bytes, settings_.target);
    if (!planned) return std::unexpected(std::move(planned.error()));
    fresh_.emplace(std::move(*planned));
    return {};
}

std::expected<void, std::string> LinuxExecutor::WriteFreshImage() {
    const auto fail = [&](const std::string& reason) {
        return Refuse(Tr(texts::kImageNotCreated),
                      {{"target", settings_.target}, {"reason", reason}});
    };
    if (!lock_) {
        // O_EXCL: a file that appeared since the check is not ours to replace.
        UniqueFd made(
            ::open(settings_.target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!made) return fail(std::strerror(errno));
        created_ = true;
        if (::ftruncate(made.get(), static_cast<off_t>(fresh_->disk_bytes())) != 0) {
            return fail(std::strerror(errno));
        }
        made.reset();
        auto lock = TargetLock::Acquire(settings_.target);
        if (!lock) return std::unexpected(std::move(lock.error()));
        lock_.emplace(std::move(*lock));
    }
    progress_.StepStarted(kWriteInstallerStep,
                          FormatText(Tr(texts::kWritingFreshImage), {{"target", settings_.target}}),
                          fresh_->file_bytes(), fresh_->files());
    const auto written = fresh_->Write(
        lock_->fd(), settings_.mbr_code,
        [&](std::uint64_t bytes, std::uint64_t files) { progress_.Advance(bytes, files); });
    if (!written) {
        progress_.End();
        return fail(written.error());
    }
    progress_.StepDone();
    // The kernel learns of the new partition of a disk at once, so its
    // device appears without replugging.
    if (facts_ && facts_->kind == TargetKind::kDisk) ::ioctl(lock_->fd(), BLKRRPART);
    const TargetKind kind = facts_ ? facts_->kind : TargetKind::kImage;
    const auto device = facts_ ? facts_->device : std::nullopt;
    facts_ = TargetFacts{settings_.target,
                         kind,
                         FatInfo{FatType::kFat32, fresh_->cluster_bytes(), fresh_->volume_bytes()},
                         device,
                         device,
                         1,
                         kPartitionStart};
    return {};
}

DriveLayout LinuxExecutor::StepFiles(const Step& step) const {
    DriveLayout files = StepLayout(layout_, step);
    if (!IsMenuStep(step)) return files;
    for (const DriveEntry& module : menu_.root_files) {
        const bool listed =
            std::any_of(files.entries.begin(), files.entries.end(), [&](const DriveEntry& entry) {
                return DrivePathKey(entry.drive_path) == DrivePathKey(module.drive_path);
            });
        if (!listed) {
            files.entries.push_back(module);
            ++files.files;
            files.bytes += module.size;
        }
    }
    return files;
}

StepResult LinuxExecutor::Run(const Step& step) {
    StepResult result = RunStep(step);
    if (const int signal_number = InterruptSignal(); signal_number != 0) {
        // Whatever the step reported, the user asked to stop: say what the
        // target holds now.
        return {result.exit_code != 0 ? result.exit_code : 128 + signal_number,
                FormatText(Tr(texts::kInterrupted),
                           {{"signal", ::strsignal(signal_number)}, {"state", TargetState()}})};
    }
    return result;
}

std::string LinuxExecutor::TargetState() const {
    if (created_) return FormatText(Tr(texts::kStateNewImage), {{"target", settings_.target}});
    return FormatText(Tr(texts::kStateIncomplete), {{"target", settings_.target}});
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
        if (installed.succeeded()) progress_.StepDone();
        return installed;
    }
    const DriveLayout part = StepFiles(step);
    progress_.StepStarted(step.number, what, part.bytes, part.files);
    if (IsMenuStep(step) && !menu_.note.empty()) progress_.Note(menu_.note);
    // A fresh image already holds everything; the step's share is checked.
    MtoolsCopier copier(env_, ToolTarget(), TargetFd(), progress_);
    const int code = fresh_ ? 0
                     : step.kind == StepKind::kCopyFile
                         ? copier.CopyFiles(step.target, part.entries)
                         : copier.CopyFolder(step.target, part);
    if (code != 0) return {code, {}};
    // The copy said it succeeded; the target must agree.
    if (const auto written = CheckStepWritten(part); !written) return {0, written.error(), false};
    // The files placed outside the steps' folders ride with the menu step.
    if (IsMenuStep(step) && !placed_.empty()) {
        if (const int copied = fresh_ ? 0 : CopyPlacedFiles(copier, placed_); copied != 0) {
            return {copied, {}};
        }
        const auto written = CheckStepWritten(PlacedLayout(placed_));
        if (!written) return {0, written.error(), false};
    }
    progress_.StepDone();
    return {};
}

// A fresh volume is read once for all the steps' checks: nothing changes
// it between them. Copies into an existing volume are read after each.
std::expected<void, std::string> LinuxExecutor::CheckStepWritten(const DriveLayout& part) {
    if (!fresh_) return CheckWritten(settings_.target, Offset(), part);
    if (!fresh_contents_) {
        DriveContents& contents = fresh_contents_.emplace();
        if (auto loaded = contents.Load(settings_.target, Offset()); !loaded) {
            fresh_contents_.reset();
            return loaded;
        }
    }
    return CheckWritten(*fresh_contents_, part);
}

StepResult LinuxExecutor::Verify(const Step& step) {
    progress_.StepStarted(step.number,
                          FormatText(Tr(texts::kVerifying), {{"target", settings_.target}}),
                          layout_.bytes, layout_.files);
    const auto compared = CompareContents(
        settings_.target, Offset(), layout_,
        [&](std::uint64_t bytes, std::uint64_t files) { progress_.Advance(bytes, files); });
    if (!compared) return {0, compared.error(), false};
    progress_.StepDone();
    return {};
}

StepResult LinuxExecutor::InstallLoader() {
    const ChildOutput installed = RunChildCaptured(
        {"syslinux", "--install", "--offset", std::to_string(Offset()), TargetFdPath()}, env_,
        TargetFd());
    NoteLines(progress_, installed.text);
    if (installed.exit_code != 0) return {installed.exit_code, {}};
    if (const auto loader = CheckLoaderInstalled(settings_.target, Offset()); !loader) {
        return {0, loader.error(), false};
    }
    if (!settings_.mbr) return {};
    const std::string disk = DiskPath();
    if (const auto written = WriteBootRecord(disk, *facts_->partition_number, settings_.mbr_code);
        !written) {
        return {1, FormatText(Tr(texts::kMbrNotWritten), {{"reason", written.error()}})};
    }
    return {};
}

std::uint64_t LinuxExecutor::Offset() const { return facts_ ? facts_->offset : 0; }

int LinuxExecutor::TargetFd() const { return lock_ ? lock_->fd() : -1; }

std::string LinuxExecutor::TargetFdPath() { return "/dev/fd/" + std::to_string(kChildTargetFd); }

std::string LinuxExecutor::ToolTarget() const {
    const std::uint64_t offset = Offset();
    return offset == 0 ? TargetFdPath() : TargetFdPath() + "@@" + std::to_string(offset);
}

std::string LinuxExecutor::DiskPath() const {
    // A partition inside a whole-disk image: the image is the disk.
    if (facts_->offset != 0) return settings_.target;
    return "/dev/" + BlockDevices(settings_.system.sysfs).Name(*facts_->disk);
}

void LinuxExecutor::Finish() {
    progress_.End();
    // A new image that was stopped halfway is of no use to anyone.
    if (created_ && InterruptSignal() != 0) {
        lock_.reset();
        ::unlink(settings_.target.c_str());
    }
}

std::string LinuxExecutor::SourceName(const Step& step) const { return step.source; }

std::string LinuxExecutor::TargetName(const Step& step) const {
    if (step.kind == StepKind::kInstallLoader) return settings_.target;
    return settings_.target + ":" + step.target;
}

std::string LinuxExecutor::Firmwares() const {
    const std::string secure_boot = DescribeSecureBoot(efi_);
    return DescribeFirmwares(efi_) + (secure_boot.empty() ? "" : "\n" + secure_boot);
}

std::string LinuxExecutor::Summary() const {
    std::string text;
    if (settings_.format) {
        text = FormatText(
            Tr(texts::kSummaryFormat),
            {{"target", settings_.target},
             {"model", disk_info_.model.empty() ? Tr(texts::kUnknownModel) : disk_info_.model},
             {"size", FormatBytes(disk_info_.bytes)},
             {"removable",
              disk_info_.removable ? Tr(texts::kRemovable) : Tr(texts::kNotRemovable)}});
    } else if (settings_.create_image_bytes) {
        text = FormatText(
            Tr(texts::kSummaryNew),
            {{"target", settings_.target}, {"size", FormatBytes(*settings_.create_image_bytes)}});
    } else if (facts_) {
        const std::string_view kind = facts_->kind == TargetKind::kImage ? Tr(texts::kKindImage)
                                      : facts_->kind == TargetKind::kPartition
                                          ? Tr(texts::kKindPartition)
                                          : Tr(texts::kKindDisk);
        text =
            FormatText(Tr(texts::kSummaryExisting), {{"target", settings_.target},
                                                     {"kind", kind},
                                                     {"fs", FatTypeName(facts_->fat.type)},
                                                     {"size", FormatBytes(facts_->fat.size_bytes)},
                                                     {"free", FormatBytes(free_bytes_)}});
    }
    text += '\n';
    text += FormatText(Tr(texts::kSummarySource), {{"source", settings_.source.string()},
                                                   {"files", std::to_string(layout_.files)},
                                                   {"bytes", FormatBytes(layout_.bytes)}});
    text += '\n';
    text += DescribeFirmwares(efi_);
    if (settings_.mbr && facts_ && facts_->disk && facts_->partition_number) {
        text += '\n';
        text += FormatText(
            Tr(texts::kSummaryMbr),
            {{"disk", DiskPath()}, {"number", std::to_string(*facts_->partition_number)}});
    }
    return text;
}

}  // namespace brinlo::linux_port
