// Runs the plan on Linux against a FAT partition or a disk image: mtools
// for the copies, the system's syslinux installer for the boot step, and
// the in-process FAT reader to check what each step left on the target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/build_sequence.h"
#include "core/drive_layout.h"
#include "linux/child_process.h"
#include "linux/drive_readback.h"
#include "linux/efi_boot.h"
#include "linux/fresh_disk.h"
#include "linux/mbr_writer.h"
#include "linux/menu_modules.h"
#include "linux/progress_report.h"
#include "linux/system_paths.h"
#include "linux/target_checks.h"
#include "linux/target_lock.h"

namespace brinlo::linux_port {

struct ExecutorSettings {
    std::filesystem::path source = ".";
    std::string target;
    std::optional<std::uint64_t> create_image_bytes;
    bool mbr = false;
    bool verify = false;  // compare every file's bytes after the copies
    bool format = false;  // the target is a whole disk to erase and lay out anew
    bool force = false;   // also when the disk is not marked removable
    bool efi = true;      // also /EFI/BOOT, so the drive boots under UEFI
    SystemPaths system;
    std::filesystem::path modules_dir = kInstallerModules;
    std::string mbr_code = kSyslinuxMbr;
};

class LinuxExecutor final : public StepExecutor {
public:
    LinuxExecutor(ExecutorSettings settings, ProgressReport& progress);

    std::expected<void, std::string> Check() override;
    std::vector<std::string> Warnings() const override { return warnings_; }
    std::expected<void, std::string> Prepare() override;
    StepResult Run(const Step& step) override;
    void Finish() override;
    std::string SourceName(const Step& step) const override;
    std::string TargetName(const Step& step) const override;

    // What will be written where, for the confirmation; after Check().
    std::string Summary() const;
    // The firmwares the drive boots under, and once that Secure Boot must
    // be off; after Check(), for the end of a run.
    std::string Firmwares() const;

private:
    std::expected<void, std::string> CheckTools() const;
    std::expected<void, std::string> CheckMbr() const;
    std::expected<void, std::string> PlanSource();
    std::string MissingBootCode() const;
    std::expected<void, std::string> CheckTargetHolds();
    std::expected<void, std::string> PlanFreshVolume(std::uint64_t disk_bytes);
    std::expected<void, std::string> WriteFreshImage();
    // What a step writes; the menu step also the modules the root needs.
    DriveLayout StepFiles(const Step& step) const;
    // The disk that holds the partition target.
    std::string DiskPath() const;
    // Where the volume starts in the target.
    std::uint64_t Offset() const;
    // The target as the helper programs get it: the open descriptor the
    // lock holds, never the name the user typed.
    int TargetFd() const;
    static std::string TargetFdPath();
    std::string ToolTarget() const;

    StepResult RunStep(const Step& step);
    // What the target holds when a run stops early, for the user.
    std::string TargetState() const;
    StepResult Verify(const Step& step);
    std::expected<void, std::string> CheckStepWritten(const DriveLayout& part);
    StepResult InstallLoader();

    ExecutorSettings settings_;
    ProgressReport& progress_;
    Environment env_;
    std::optional<TargetFacts> facts_;
    std::optional<TargetLock> lock_;               // held from the checks to the end
    DriveLayout layout_;                           // everything the steps write
    std::optional<FreshDisk> fresh_;               // a new image or disk, planned to the cluster
    std::optional<DriveContents> fresh_contents_;  // what it holds, read once
    DiskInfo disk_info_;                           // the disk --format erases
    bool created_ = false;                         // this run made the image file
    MenuModules menu_;                             // the root's menu modules, when replaced
    EfiBoot efi_;                                  // /EFI/BOOT; empty with --no-efi
    std::vector<DriveEntry> placed_;               // added outside the steps' folders
    std::vector<std::string> warnings_;
    std::uint64_t free_bytes_ = 0;
};

}  // namespace brinlo::linux_port
