// Runs the plan on Linux against a FAT partition, a disk or a disk image:
// the target strategy writes, the system's syslinux installs the loader,
// and the in-process FAT reader checks what each step left on the target.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/build_sequence.h"
#include "core/drive_layout.h"
#include "linux/boot/efi_boot.h"
#include "linux/boot/menu_modules.h"
#include "linux/drive_readback.h"
#include "linux/executor_settings.h"
#include "linux/helpers/child_process.h"
#include "linux/progress_report.h"
#include "linux/write/target_strategy.h"

namespace brinlo::linux_port {

// The source as every target gets it: walked, checked and laid out once,
// then only read, so several targets can share it.
struct SourcePlan {
    DriveLayout layout;                 // everything the steps write
    MenuModules menu;                   // the root's menu modules, when replaced
    EfiBoot efi;                        // /EFI/BOOT; empty with --no-efi
    std::vector<DriveEntry> placed;     // added outside the steps' folders
    std::vector<std::string> warnings;  // what the tree's checks found
    brinlo::Firmwares starts;           // where the default entry starts a kernel
};

class LinuxExecutor final : public StepExecutor {
public:
    LinuxExecutor(ExecutorSettings settings, ProgressReport& progress);

    std::expected<void, std::string> Check() override;
    std::vector<std::string> Warnings() const override { return warnings_; }
    std::expected<void, std::string> Prepare() override;
    StepResult Run(const Step& step) override;
    std::expected<std::string, std::string> Conclude() override;
    void Finish() override;
    std::string SourceName(const Step& step) const override;
    std::string TargetName(const Step& step) const override;

    // Walks and plans the source, unless a plan was given; Check() does it
    // too. Writes nothing and opens no target.
    std::expected<void, std::string> Plan();
    // The plan, after Plan() or Check(); another target's executor can run
    // by it instead of walking the source again.
    const std::shared_ptr<const SourcePlan>& plan() const { return plan_; }
    void UsePlan(std::shared_ptr<const SourcePlan> plan) { plan_ = std::move(plan); }
    // The seats this target takes at the source's reads shared with
    // others: for writing, and for comparing with --verify.
    // The new volumes' plans shared with other targets; before Check().
    void SharePlans(std::shared_ptr<FreshPlans> plans) { strategy_->SharePlans(std::move(plans)); }
    void ShareReads(FeedSeat write, FeedSeat compare) {
        strategy_->ShareReads(std::move(write));
        compare_seat_ = HeldSeat(std::move(compare));
    }

    // What will be written where, for the confirmation; after Check().
    std::string Summary() const;
    // Its parts for several targets: each target (what it is, what is
    // erased), and once the source with the firmwares it will boot under.
    std::string TargetSummary() const;
    std::string SourceSummary() const;
    // The firmwares the drive boots under, and once that Secure Boot must
    // be off; after Check(), for the end of a run.
    std::string Firmwares() const;

    // What the target holds when its run stopped early.
    std::string State() const { return strategy_->State(); }

    // The number the user reads for a planned step: from 1 in every mode,
    // after the one-pass write of a new volume, with --verify a step of
    // its own before the loader's.
    int ShownNumber(const Step& step) const;

private:
    std::expected<void, std::string> CheckTools() const;
    std::expected<void, std::string> CheckMbr() const;
    std::expected<SourcePlan, std::string> PlanSource() const;
    std::string MissingBootCode() const;
    // The strategy's description with the name made printable; the MBR's
    // line, with its newline, when --mbr writes one.
    std::string Described() const;
    std::string MbrLine() const;
    // What a step writes; the menu step also the modules the root needs.
    DriveLayout StepFiles(const Step& step) const;
    Target& target() const { return *strategy_->target(); }

    StepResult RunStep(const Step& step);
    // Where a copy step's share stands among the copy steps.
    static std::size_t CopyIndex(const Step& step);
    std::string InterruptedText(int signal_number) const;
    StepResult Verify(const Step& step);
    std::expected<void, std::string> CheckStepWritten(const DriveLayout& part);
    StepResult InstallLoader();

    ExecutorSettings settings_;
    ProgressReport& progress_;
    Environment env_;
    std::unique_ptr<TargetStrategy> strategy_;
    std::shared_ptr<const SourcePlan> plan_;
    std::optional<DriveContents> contents_;  // what the volume holds, while nothing changes it
    std::vector<std::string> warnings_;
    std::vector<int> completed_;  // the steps done, as the user counts them
    HeldSeat compare_seat_;       // none with one target
};

}  // namespace brinlo::linux_port
