// Runs the plan on a Windows drive: writes the carried installer to it,
// runs each step's command line in a visible console, removes the
// installer again.
#pragma once

#include <optional>
#include <string>

#include "core/build_sequence.h"
#include "core/drive_layout.h"
#include "win32/carried_efi.h"
#include "win32/drive_designation.h"
#include "win32/drive_lock.h"
#include "win32/run_controls.h"
#include "win32/sealed_installer.h"

namespace brinlo::win32 {

// Where the program carries the installer.
inline constexpr const char* kInstallerResourceType = "exefile";
inline constexpr const char* kInstallerResourceName = "syslinux";

class WindowsExecutor final : public StepExecutor {
public:
    explicit WindowsExecutor(DriveDesignation drive,
                             std::string resource_type = kInstallerResourceType,
                             std::string resource_name = kInstallerResourceName);

    std::expected<void, std::string> Check() override;
    std::vector<std::string> Warnings() const override { return warnings_; }
    std::expected<void, std::string> Prepare() override;
    StepResult Run(const Step& step) override;
    std::expected<std::string, std::string> Conclude() override;
    void Finish() override;
    std::string SourceName(const Step& step) const override;
    std::string TargetName(const Step& step) const override;

    void SetControls(RunControls controls) { controls_ = std::move(controls); }

private:
    // The whole message for a run stopped at `step`: what it ended, the
    // steps done and what the drive holds now.
    StepResult Stopped(const Step& step, int exit_code) const;
    bool StopRequested() const { return controls_.stop != nullptr && controls_.stop->requested(); }
    // Called about once a second while `step` runs: asks once when the
    // drive's free space has not changed for the stall time.
    std::function<void()> StallWatch(const Step& step) const;
    std::expected<void, std::string> CheckTree();
    std::expected<void, std::string> CheckDriveHolds() const;
    // Faults' paths as Windows writes them: "server\a.txt", "F:\syslinux.cfg".
    PathStyle ShownPaths() const { return {'\\', drive_.text()}; }
    // What the drive holds of a step's share after its command ended.
    StepResult Verify(const Step& step, int exit_code) const;

    DriveDesignation drive_;
    std::string resource_type_;
    std::string resource_name_;
    std::optional<SealedInstaller> installer_;  // from Prepare until it has run
    std::optional<DriveLock> lock_;             // held from the checks to the end
    DriveLayout layout_;  // everything the steps write, as the commands make it
    std::vector<std::string> warnings_;
    RunControls controls_;
    std::optional<CarriedEfi> efi_;  // the UEFI loader, when the build carries one
};

}  // namespace brinlo::win32
