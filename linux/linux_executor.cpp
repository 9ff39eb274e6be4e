#include "linux/linux_executor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/boot_sector.h"
#include "linux/byte_units.h"
#include "linux/child_environment.h"
#include "linux/copy_tracker.h"
#include "linux/linux_texts.h"
#include "linux/mtools_commands.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

// ldlinux.sys, which the installer carries inside itself; a little more
// than the 6.x file.
constexpr std::uint64_t kLoaderFileBytes = 64 * 1024;
// Below this mkfs.fat cannot make FAT32 with 512-byte sectors.
constexpr std::uint64_t kSmallestImage = 33 * 1024 * 1024;

bool IsMenuStep(const Step& step) { return step.role == StepRole::kMenuModule; }

std::unexpected<std::string> Refuse(std::string_view pattern,
                                    std::initializer_list<TextField> fields) {
    return std::unexpected(FormatText(pattern, fields));
}

std::string TextOr(const std::string& text, int exit_code) {
    return text.empty() ? "exit " + std::to_string(exit_code) : text;
}

// Helper messages, line by line, for the progress output.
void NoteLines(ProgressReport& progress, std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) progress.Note(text.substr(start, end - start));
        start = end + 1;
    }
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
    if (settings_.create_image_bytes) {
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
    }
    if (auto mbr = CheckMbr(); !mbr) return mbr;
    if (auto source = CheckSource(); !source) return source;
    return CheckSpace();
}

std::expected<void, std::string> LinuxExecutor::CheckTools() const {
    std::vector<std::string> tools{"mcopy", "mmd", "mdir", "syslinux"};
    if (settings_.create_image_bytes) tools.emplace_back("mkfs.fat");
    for (const std::string& tool : tools) {
        if (FindProgram(tool, env_).empty())
            return Refuse(Tr(texts::kToolMissing), {{"program", tool}});
    }
    return {};
}

std::expected<void, std::string> LinuxExecutor::CheckMbr() const {
    if (!settings_.mbr) return {};
    if (!facts_ || facts_->kind != TargetKind::kPartition || !facts_->disk) {
        return Refuse(Tr(texts::kMbrNotPartition), {{"target", settings_.target}});
    }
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

std::expected<void, std::string> LinuxExecutor::CheckSource() {
    const std::string source = settings_.source.string();
    std::string missing;
    for (const std::string& part : MissingSourceParts(settings_.source)) {
        if (!missing.empty()) missing += Tr(texts::kListSeparator);
        missing += part;
    }
    if (!missing.empty()) {
        return Refuse(Tr(texts::kSourceMissing), {{"source", source}, {"missing", missing}});
    }
    try {
        for (const Step& step : BuildSteps()) {
            if (step.kind == StepKind::kCopyFolder)
                folders_[step.source] = ScanFolder(settings_.source / step.source);
        }
    } catch (const fs::filesystem_error& e) {
        return Refuse(Tr(texts::kSourceUnreadable), {{"source", source}, {"reason", e.what()}});
    }
    old_menu_ = !IsElfModule(settings_.source / StepFor(StepRole::kMenuModule).source);
    if (old_menu_) {
        for (const fs::path& module : ReplacementMenuModules(settings_.modules_dir)) {
            if (!fs::is_regular_file(module))
                return Refuse(Tr(texts::kModulesMissing), {{"path", module.string()}});
        }
    }
    return {};
}

std::uint64_t LinuxExecutor::SpaceNeeded(std::uint32_t cluster) const {
    std::uint64_t bytes = 0;
    std::vector<std::string> root_names{"ldlinux.sys", "ldlinux.c32"};
    for (const Step& step : BuildSteps()) {
        if (step.kind == StepKind::kCopyFile) {
            for (const TreeEntry& file : FilesOfStep(step)) {
                bytes += ClusterRounded(file.size, cluster);
                root_names.push_back(file.name);
            }
        } else if (step.kind == StepKind::kCopyFolder) {
            bytes += linux_port::SpaceNeeded(folders_.at(step.source), cluster);
            const auto chain = FolderChain(step.target);
            root_names.push_back(fs::path(chain.front()).filename().string());
            // Each folder above the copied one takes at least a cluster.
            bytes += (chain.size() - 1) * cluster;
        }
    }
    std::error_code ec;
    const auto ldlinux = fs::file_size(settings_.modules_dir / "ldlinux.c32", ec);
    bytes += ClusterRounded(kLoaderFileBytes, cluster) +
             ClusterRounded(ec ? 256 * 1024 : ldlinux, cluster);
    bytes += FolderBytes(root_names, cluster);
    return bytes;
}

std::expected<void, std::string> LinuxExecutor::CheckSpace() {
    if (!facts_) {
        // A new image is measured once made; one far too small for the
        // tree is refused before anything exists.
        const std::uint64_t needed = SpaceNeeded(512);
        const std::uint64_t size = settings_.create_image_bytes.value_or(0);
        if (needed <= size - size / 32) return {};
        return Refuse(Tr(texts::kNoSpace), {{"target", settings_.target},
                                            {"needed", FormatBytes(needed)},
                                            {"free", FormatBytes(size - size / 32)}});
    }
    const ChildOutput listing = RunChildCaptured(MdirArgs(settings_.target, "/"), env_);
    const auto free = listing.exit_code == 0 ? ParseFreeBytes(listing.text) : std::nullopt;
    if (!free) {
        return Refuse(
            Tr(texts::kFreeUnknown),
            {{"target", settings_.target}, {"reason", TextOr(listing.text, listing.exit_code)}});
    }
    free_bytes_ = *free;
    const std::uint64_t needed = SpaceNeeded(facts_->fat.bytes_per_cluster);
    if (needed > free_bytes_) {
        return Refuse(Tr(texts::kNoSpace), {{"target", settings_.target},
                                            {"needed", FormatBytes(needed)},
                                            {"free", FormatBytes(free_bytes_)}});
    }
    return {};
}

std::expected<void, std::string> LinuxExecutor::Prepare() {
    if (!settings_.create_image_bytes) return {};
    if (auto created = CreateImage(); !created) return created;
    auto usable = [&]() -> std::expected<void, std::string> {
        const auto probe = ProbeFile(settings_.target);
        if (!probe || !probe->fat) {
            return Refuse(
                Tr(texts::kImageNotCreated),
                {{"target", settings_.target},
                 {"reason", probe ? std::string(Tr(texts::kFoundUnknown)) : probe.error()}});
        }
        facts_ = TargetFacts{settings_.target, TargetKind::kImage, *probe->fat, {}, {}, {}};
        return CheckSpace();
    }();
    // The image is this run's own: one that cannot be used goes again.
    if (!usable) ::unlink(settings_.target.c_str());
    return usable;
}

// Makes the new image; on failure nothing of it is left.
std::expected<void, std::string> LinuxExecutor::CreateImage() {
    const auto fail = [&](const std::string& reason) {
        return Refuse(Tr(texts::kImageNotCreated),
                      {{"target", settings_.target}, {"reason", reason}});
    };
    // O_EXCL: a file that appeared since the check is not ours to replace.
    UniqueFd fd(::open(settings_.target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd) return fail(std::strerror(errno));
    if (::ftruncate(fd.get(), static_cast<off_t>(*settings_.create_image_bytes)) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(settings_.target.c_str());
        return fail(reason);
    }
    fd.reset();
    const ChildOutput made =
        RunChildCaptured({"mkfs.fat", "-F", "32", "-n", "BRINLO", settings_.target}, env_);
    if (made.exit_code != 0) {
        ::unlink(settings_.target.c_str());
        return fail(TextOr(made.text, made.exit_code));
    }
    return {};
}

std::vector<TreeEntry> LinuxExecutor::FilesOfStep(const Step& step) const {
    std::vector<fs::path> paths{settings_.source / step.source};
    if (IsMenuStep(step) && old_menu_) paths = ReplacementMenuModules(settings_.modules_dir);
    std::vector<TreeEntry> files;
    for (const fs::path& path : paths) {
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        files.push_back({path.filename().string(), path.string(), ec ? 0 : size, false});
    }
    return files;
}

StepResult LinuxExecutor::Run(const Step& step) {
    const std::string what = DescribeStep(step, SourceName(step), TargetName(step));
    int code = -1;
    switch (step.kind) {
        case StepKind::kCopyFile: {
            const auto files = FilesOfStep(step);
            std::uint64_t bytes = 0;
            for (const TreeEntry& file : files) bytes += file.size;
            progress_.StepStarted(step.number, what, bytes, files.size());
            if (IsMenuStep(step) && old_menu_) progress_.Note(Tr(texts::kOldMenuReplaced));
            code = CopyFiles(step, files);
            break;
        }
        case StepKind::kCopyFolder: {
            const FolderScan& scan = folders_.at(step.source);
            progress_.StepStarted(step.number, what, scan.bytes, scan.files);
            code = CopyFolder(step);
            break;
        }
        case StepKind::kInstallLoader:
            progress_.StepStarted(step.number, what, 0, 0);
            code = InstallLoader();
            break;
    }
    if (code == 0) progress_.StepDone();
    return {code, {}};
}

int LinuxExecutor::CopyFiles(const Step& step, const std::vector<TreeEntry>& files) {
    std::vector<std::string> sources;
    for (const TreeEntry& file : files) sources.push_back(file.relative);
    return RunMcopy(McopyArgs(settings_.target, sources, step.target, false), files);
}

int LinuxExecutor::CopyFolder(const Step& step) {
    if (const int code = MakeFolders(step.target); code != 0) return code;
    const FolderScan& scan = folders_.at(step.source);
    if (scan.top_level.empty()) return 0;
    // One mcopy for the whole folder: a process per file would cost more
    // than the copying itself on trees of many small files.
    std::vector<std::string> sources;
    for (const std::string& name : scan.top_level)
        sources.push_back((settings_.source / step.source / name).string());
    return RunMcopy(McopyArgs(settings_.target, sources, step.target, true), scan.entries);
}

int LinuxExecutor::RunMcopy(const Argv& argv, const std::vector<TreeEntry>& entries) {
    CopyTracker tracker(entries);
    return RunChildByLine(argv, env_, [&](std::string_view line) {
        const std::string_view name = CopiedName(line);
        if (name.empty()) {
            if (!line.empty()) progress_.Note(line);
            return;
        }
        tracker.Copying(name);
        progress_.Advance(tracker.bytes(), tracker.files());
    });
}

int LinuxExecutor::MakeFolders(const std::string& drive_path) {
    for (const std::string& folder : FolderChain(drive_path)) {
        // A folder left by an earlier run is kept and copied into.
        if (RunChildCaptured(MdirArgs(settings_.target, folder), env_).exit_code == 0) continue;
        const ChildOutput made = RunChildCaptured(MmdArgs(settings_.target, folder), env_);
        if (made.exit_code != 0) {
            NoteLines(progress_, made.text);
            return made.exit_code;
        }
    }
    return 0;
}

int LinuxExecutor::InstallLoader() {
    const ChildOutput installed =
        RunChildCaptured({"syslinux", "--install", settings_.target}, env_);
    NoteLines(progress_, installed.text);
    if (installed.exit_code != 0 || !settings_.mbr) return installed.exit_code;
    const std::string disk = DiskPath();
    if (const auto written = WriteBootRecord(disk, *facts_->partition_number, settings_.mbr_code);
        !written) {
        progress_.Note(FormatText(Tr(texts::kMbrNotWritten), {{"reason", written.error()}}));
        return 1;
    }
    return 0;
}

std::string LinuxExecutor::DiskPath() const {
    return "/dev/" + BlockDevices(settings_.system.sysfs).Name(*facts_->disk);
}

void LinuxExecutor::Finish() { progress_.End(); }

std::string LinuxExecutor::TargetName(const Step& step) const {
    if (step.kind == StepKind::kInstallLoader) return settings_.target;
    return settings_.target + ":" + step.target;
}

std::string LinuxExecutor::Summary() const {
    std::string text;
    if (settings_.create_image_bytes) {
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
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    for (const auto& [name, scan] : folders_) {
        files += scan.files;
        bytes += scan.bytes;
    }
    text += '\n';
    text += FormatText(Tr(texts::kSummarySource), {{"source", settings_.source.string()},
                                                   {"files", std::to_string(files)},
                                                   {"bytes", FormatBytes(bytes)}});
    if (settings_.mbr && facts_ && facts_->disk && facts_->partition_number) {
        text += '\n';
        text += FormatText(
            Tr(texts::kSummaryMbr),
            {{"disk", DiskPath()}, {"number", std::to_string(*facts_->partition_number)}});
    }
    return text;
}

}  // namespace brinlo::linux_port
