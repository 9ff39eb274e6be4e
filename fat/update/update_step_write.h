// The writing's output for a step: the plan's decisions followed, and each
// batch written in an order that no stop can turn into a damaged file:
// data and new folder clusters, then their chains in every FAT, then the
// entries, then the links that add new clusters to folders, then the old
// chains freed, FSInfo last.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fat/block_device.h"
#include "fat/update/update_step.h"
#include "fat/update/update_step_output.h"

namespace brinlo::fat {

class StepWrite final : public StepOutput {
public:
    using Progress = std::function<void(std::uint64_t bytes, std::uint64_t files)>;
    // `device` is the volume's, to write to; `progress` hears the file
    // bytes and files done so far in the share.
    StepWrite(StepVolume volume, StepShare share, BlockDevice& device, const Progress& progress)
        : volume_(volume), share_(share), device_(device), progress_(progress) {}

    std::expected<void, std::string> Next() override;
    std::expected<void, std::string> End() override;
    std::expected<FileDecision, std::string> DecideFile(
        const DriveEntry& /*file*/, const std::optional<FolderEntry>& /*there*/) override {
        return decided().file;
    }
    std::expected<ShortNameChoice, std::string> ShortNameFor(const OpenFolder& /*folder*/,
                                                             std::string_view /*name*/) override {
        return decided().name;
    }
    void Kept(std::uint64_t bytes) override {
        bytes_done_ += bytes;
        ++files_done_;
        Report();
    }
    std::expected<void, std::string> Finish(const StepBatch& batch) override;

private:
    // The entry at hand, as the plan decided it.
    const PlannedEntry& decided() const { return share_.planned[next_ - 1]; }
    // Not the share that was planned: nothing more of it is written.
    std::string NotPlanned() const;
    void Report() const {
        if (progress_) progress_(bytes_done_, files_done_);
    }
    std::expected<void, std::string> WriteData(const StepBatch& batch);
    std::expected<void, std::string> WriteFolderSlots(const StepBatch& batch);
    std::expected<void, std::string> WriteInfoSector();

    StepVolume volume_;
    StepShare share_;
    BlockDevice& device_;
    const Progress& progress_;
    std::size_t next_ = 0;  // the plan's entry to follow next
    std::uint64_t bytes_done_ = 0;
    std::uint64_t files_done_ = 0;
};

}  // namespace brinlo::fat
