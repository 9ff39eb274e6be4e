#include "win32/windows_executor.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>

#include "core/boot_chain.h"
#include "core/fault_messages.h"
#include "core/layout_views.h"
#include "core/target_fit.h"
#include "core/text_format.h"
#include "core/texts.h"
#include "core/tree_plan.h"
#include "win32/copied_layout.h"
#include "win32/copy_exit_codes.h"
#include "win32/drive_contents.h"
#include "win32/efi_loader_writer.h"
#include "win32/extract_resource_file.h"
#include "win32/module_resource.h"
#include "win32/replaced_space.h"
#include "win32/source_overlap.h"
#include "win32/source_walk.h"
#include "win32/step_readback.h"
#include "win32/system_commands.h"
#include "win32/system_error.h"
#include "win32/utf8.h"
#include "win32/win32_texts.h"
#include "win32/windows_command_line.h"

namespace brinlo::win32 {
namespace {

// Longer paths are more than copy and xcopy can take (MAX_PATH, with its
// terminating NUL).
constexpr std::size_t kMaxPathUnits = MAX_PATH - 1;
// ldlinux.sys of the carried 3.82 installer, with room to spare.
constexpr std::uint64_t kLoaderFileBytes = 32 * 1024;

bool DriveExists(const DriveDesignation& drive) {
    return ::GetDriveTypeA(drive.root().c_str()) != DRIVE_NO_ROOT_DIR;
}

bool RunsFrom(const DriveDesignation& drive) {
    wchar_t module[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    return length > 0 && drive.Holds(Narrow(std::wstring_view(module, length)));
}

bool HoldsWindows(const DriveDesignation& drive) {
    char windows_dir[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemWindowsDirectoryA(windows_dir, MAX_PATH);
    return length >= 2 && windows_dir[1] == ':' && drive.SameDriveAs(windows_dir[0]);
}

}  // namespace

WindowsExecutor::WindowsExecutor(DriveDesignation drive, std::string resource_type,
                                 std::string resource_name)
    : drive_(drive),
      resource_type_(std::move(resource_type)),
      resource_name_(std::move(resource_name)) {}

std::expected<void, std::string> WindowsExecutor::Check() {
    if (!HasResource(resource_type_, resource_name_)) {
        return std::unexpected(std::string{texts::kNoInstaller});
    }
    const std::string name = drive_.text();
    if (!DriveExists(drive_)) {
        return std::unexpected(FormatText(texts::kDriveMissing, {{"drive", name}}));
    }
    if (HoldsWindows(drive_)) {
        return std::unexpected(FormatText(texts::kSystemDrive, {{"drive", name}}));
    }
    if (RunsFrom(drive_)) {
        return std::unexpected(FormatText(texts::kRunningFromTarget, {{"drive", name}}));
    }
    auto efi = FindCarriedEfi();
    if (!efi)
        return std::unexpected(FormatText(texts::kEfiCarriedBroken, {{"reason", efi.error()}}));
    efi_ = std::move(*efi);
    if (auto clean = CheckNoStandInCommands(texts::kStandInCommand); !clean) return clean;
    auto lock = DriveLock::Acquire(drive_);
    if (!lock) return std::unexpected(std::move(lock.error()));
    lock_.emplace(std::move(*lock));
    if (auto tree = CheckTree(); !tree) return tree;
    return CheckDriveHolds();
}

// The tree beside the program as the drive will hold it, and a menu the
// carried loader can run; refused when either cannot work.
std::expected<void, std::string> WindowsExecutor::CheckTree() {
    std::error_code ec;
    const std::filesystem::path source = std::filesystem::current_path(ec);
    const auto installer = ModuleResource(resource_type_.c_str(), resource_name_.c_str());
    std::vector<std::pair<std::string, std::uint64_t>> added{
        {"/syslinux.exe", installer ? installer->size() : 0}, {"/ldlinux.sys", kLoaderFileBytes}};
    if (efi_) std::ranges::copy(EfiFilesRoom(*efi_), std::back_inserter(added));
    const LayoutRules rules{.added_files = std::move(added),
                            .require_utf8 = false,
                            .max_path_units = kMaxPathUnits,
                            .drive_prefix = drive_.text(),
                            .shown_paths = ShownPaths()};
    DiskWalk walk;
    auto plan = PlanTree(source, walk, rules,
                         FormatText(texts::kSourceHint, {{"folder", Narrow(source.wstring())}}));
    if (!plan) return std::unexpected(std::move(plan.error()));
    if (auto apart = CheckApart(drive_, source, plan->layout); !apart) return apart;
    layout_ = AsCopied(plan->layout);
    if (auto runs = CheckLegacyLoaderRuns(plan->boot); !runs) return runs;
    // Ready only where the entry the loader starts by itself reaches a
    // kernel that starts there: the BIOS, and 64-bit UEFI when carried.
    // The configuration to change is named as the source folder holds it.
    const auto as_source = [&](const std::string& path) {
        return SourceShown(plan->layout, path, ShownPaths().separator);
    };
    if (auto starts = CheckDefaultStarts(plan->boot, {true, efi_.has_value(), false}, as_source);
        !starts) {
        return std::unexpected(std::move(starts.error()));
    }
    warnings_ = BootChainWarnings(plan->boot, false);
    if (const auto left_out = FoldersLeftOut(plan->layout); !left_out.empty()) {
        std::vector<std::string> shown;
        for (const std::string& path : left_out) shown.push_back(WindowsPath(drive_, path));
        warnings_.push_back(FormatText(texts::kEmptyFoldersLeftOut, {{"list", NamedPaths(shown)}}));
    }
    return {};
}

// Nothing on the drive stands where the steps write the other kind of
// thing, and the drive has room for the whole tree, counted in its clusters;
// what the run overwrites gives its clusters back.
std::expected<void, std::string> WindowsExecutor::CheckDriveHolds() const {
    DriveLookup on_drive{drive_};
    const auto conflicts = KindConflicts(layout_, [&](const std::string& path) {
        const auto found = on_drive.Find(path);
        if (!found) return EntryKind::kNone;
        return found->folder ? EntryKind::kFolder : EntryKind::kFile;
    });
    if (!conflicts.empty()) return std::unexpected(DescribeFaults(conflicts, ShownPaths()));
    const auto space = ReadDriveSpace(drive_);
    if (!space) {
        return std::unexpected(
            FormatText(texts::kFreeUnknown, {{"drive", drive_.text()}, {"reason", space.error()}}));
    }
    const std::uint64_t replaced =
        ReplacedBytes(layout_, space->cluster_bytes,
                      [&](const std::string& path) { return on_drive.Find(path); });
    return CheckSpace(layout_, space->cluster_bytes, space->free_bytes + replaced, drive_.text());
}

std::expected<void, std::string> WindowsExecutor::Prepare() {
    const auto payload = ModuleResource(resource_type_.c_str(), resource_name_.c_str());
    if (!payload) return std::unexpected(payload.error());
    auto installer = SealedInstaller::Write(InstallerPath(drive_), *payload);
    if (!installer) return std::unexpected(std::move(installer.error()));
    installer_.emplace(std::move(*installer));
    return {};
}

StepResult WindowsExecutor::Run(const Step& step) {
    if (StopRequested()) return Stopped(step, 0);
    // Planted while the question was open or during an earlier step, an
    // xcopy beside the program would run in place of the system's.
    if (auto clean = CheckNoStandInCommands(texts::kStandInCommandAppeared); !clean) {
        return {-1, std::move(clean.error())};
    }
    const bool installs = step.kind == StepKind::kInstallLoader;
    if (installs) {
        if (!installer_) return {-1, std::string{texts::kNoInstaller}};
        if (auto same = installer_->CheckUnchanged(); !same) return {-1, std::move(same.error())};
    }
    const int exit_code =
        RunSystemCommand(WindowsCommandLine(step, drive_), true, controls_.stop, StallWatch(step));
    const DWORD error = ::GetLastError();
    // It has done its work, or failed to; either way it goes now.
    if (installs) installer_.reset();
    if (StopRequested()) return Stopped(step, exit_code);
    if (exit_code == -1) return {exit_code, SystemReasonLine(error)};
    return Verify(step, exit_code);
}

// Some copy failures end with exit code 0 (Wine's xcopy after a full
// drive, a console closed mid-copy), so the drive is read back whatever
// the command said, and what is missing is named.
StepResult WindowsExecutor::Verify(const Step& step, int exit_code) const {
    ReadBackFindings findings;
    if (step.kind == StepKind::kInstallLoader) {
        const auto loader = FindOnDrive(drive_, "/ldlinux.sys");
        if (!loader || loader->folder || loader->size == 0) {
            findings.missing.emplace_back("/ldlinux.sys");
        }
    } else {
        const DriveLayout share = StepLayout(layout_, step);
        // xcopy's 1 says it found no file to copy, which is all a folder
        // with no file below it can give.
        if (step.kind == StepKind::kCopyFolder && share.files == 0 && exit_code == 1) exit_code = 0;
        findings = ReadBackStep(drive_, share);
    }
    std::string reason = ExitCodeMeaning(step, exit_code);
    if (findings.clean()) return {exit_code, reason};
    if (!reason.empty()) reason.push_back('\n');
    reason.append(DescribeFindings(drive_, findings));
    // The usual cause of files gone missing mid-copy, and one the copy
    // commands do not always say (Wine's xcopy ends with 0).
    if (const auto space = ReadDriveSpace(drive_);
        space && space->free_bytes < std::max<std::uint64_t>(space->cluster_bytes, 1)) {
        reason.push_back('\n');
        reason.append(FormatText(texts::kDriveFull, {{"drive", drive_.text()}}));
    }
    return {exit_code, reason, false};
}

std::function<void()> WindowsExecutor::StallWatch(const Step& step) const {
    if (controls_.stop == nullptr || !controls_.on_stall) return {};
    struct Watch {
        std::uint64_t free_bytes = 0;
        std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
        bool asked = false;
    };
    auto watch = std::make_shared<Watch>();
    if (const auto space = ReadDriveSpace(drive_)) watch->free_bytes = space->free_bytes;
    return [this, watch, number = step.number] {
        const auto now = std::chrono::steady_clock::now();
        if (const auto space = ReadDriveSpace(drive_);
            space && space->free_bytes != watch->free_bytes) {
            watch->free_bytes = space->free_bytes;
            watch->since = now;
            return;
        }
        if (watch->asked || now - watch->since < controls_.stall_after) return;
        watch->asked = true;
        if (controls_.on_stall(number)) controls_.stop->Request();
    };
}

StepResult WindowsExecutor::Stopped(const Step& step, int exit_code) const {
    std::vector<std::string> done;
    for (const Step& earlier : BuildSteps()) {
        if (earlier.number < step.number) done.push_back(TargetName(earlier));
    }
    const std::string holds =
        done.empty() ? std::string{texts::kStoppedNothingYet} : NamedPaths(done);
    std::string text = FormatText(texts::kStoppedReport,
                                  {{"step", std::to_string(step.number)},
                                   {"what", DescribeStep(step, SourceName(step), TargetName(step))},
                                   {"done", std::to_string(step.number - 1)},
                                   {"holds", holds}});
    return {exit_code, std::move(text), false, true};
}

// The seven steps have left the BIOS half; the UEFI half follows, written
// by the program itself, as no step command may change.
std::expected<std::string, std::string> WindowsExecutor::Conclude() {
    std::string done(brinlo::texts::kDoneText);
    if (!efi_) return done;
    const auto written = WriteEfiLoader(drive_, *efi_);
    if (!written) return std::unexpected(std::string(texts::kEfiFailed) + "\n" + written.error());
    done += "\n";
    done += texts::kDoneUefi;
    if (!written->left_out.empty()) {
        std::string modules;
        for (const std::string& name : written->left_out) {
            if (!modules.empty()) modules += brinlo::texts::kListSeparator;
            modules += name;
        }
        done += "\n" + FormatText(texts::kEfiModulesLeftOut, {{"modules", modules}});
    }
    return done;
}

void WindowsExecutor::Finish() { installer_.reset(); }

std::string WindowsExecutor::SourceName(const Step& step) const { return WindowsSource(step); }

std::string WindowsExecutor::TargetName(const Step& step) const {
    if (step.kind == StepKind::kInstallLoader) return drive_.text();
    return WindowsPath(drive_, step.target);
}

}  // namespace brinlo::win32
