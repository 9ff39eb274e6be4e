// Runs the plan on Linux against a FAT partition or a disk image: mtools
// for the copies, the system's syslinux installer for the boot step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/build_sequence.h"
#include "linux/child_process.h"
#include "linux/mbr_writer.h"
#include "linux/menu_modules.h"
#include "linux/progress_report.h"
#include "linux/source_tree.h"
#include "linux/system_paths.h"
#include "linux/target_checks.h"
#include "linux/target_lock.h"

namespace brinlo::linux_port {

struct ExecutorSettings {
    std::filesystem::path source = ".";
    std::string target;
    std::optional<std::uint64_t> create_image_bytes;
    bool mbr = false;
    SystemPaths system;
    std::filesystem::path modules_dir = kInstallerModules;
    std::string mbr_code = kSyslinuxMbr;
};

class LinuxExecutor final : public StepExecutor {
public:
    LinuxExecutor(ExecutorSettings settings, ProgressReport& progress);

    std::expected<void, std::string> Check() override;
    std::expected<void, std::string> Prepare() override;
    StepResult Run(const Step& step) override;
    void Finish() override;
    std::string TargetName(const Step& step) const override;

    // What will be written where, for the confirmation; after Check().
    std::string Summary() const;

private:
    std::expected<void, std::string> CheckTools() const;
    std::expected<void, std::string> CheckMbr() const;
    std::expected<void, std::string> CheckSource();
    std::expected<void, std::string> CheckSpace();
    std::uint64_t SpaceNeeded(std::uint32_t cluster) const;
    std::expected<void, std::string> CreateImage();
    std::vector<TreeEntry> FilesOfStep(const Step& step) const;
    // The disk that holds the partition target.
    std::string DiskPath() const;

    int CopyFiles(const Step& step, const std::vector<TreeEntry>& files);
    int CopyFolder(const Step& step);
    int InstallLoader();
    int MakeFolders(const std::string& drive_path);
    int RunMcopy(const Argv& argv, const std::vector<TreeEntry>& entries);

    ExecutorSettings settings_;
    ProgressReport& progress_;
    Environment env_;
    std::optional<TargetFacts> facts_;
    std::optional<TargetLock> lock_;  // held from the checks to the end
    std::uint64_t free_bytes_ = 0;
    bool old_menu_ = false;
    std::map<std::string, FolderScan> folders_;  // by the step's source
};

}  // namespace brinlo::linux_port
