// One step's share of a write into an existing volume, walked entry by
// entry: folders read and made, clusters taken, entries placed, in batches
// as the free space takes them. The plan and the writing run this same
// walk; the output the caller gives it tells them apart.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/drive_layout.h"
#include "fat/block_device.h"
#include "fat/format/constants.h"
#include "fat/update/update_step_output.h"
#include "fat/update/volume_model.h"

namespace brinlo::fat {

// The volume a step works on: the engine's model of it, and where it is
// read from.
struct StepVolume {
    VolumeModel& model;
    const BlockDevice& device;
    std::uint64_t offset;  // where the volume starts on `device`

    const FatBootRecord& record() const { return model.table.record(); }
    std::uint64_t ClusterAt(std::uint32_t cluster) const { return record().ClusterOffset(cluster); }
};

class UpdateStep {
public:
    UpdateStep(StepVolume volume, StepOutput& output) : volume_(volume), output_(output) {}

    // The share's entries applied to the model, each batch handed to the
    // output as it is cut.
    std::expected<void, std::string> Apply(const DriveLayout& part);

private:
    std::expected<void, std::string> AddFolder(const DriveEntry& entry);
    std::expected<void, std::string> AddFile(const DriveEntry& entry);
    std::expected<void, std::string> Append(const OpenFolder& folder, std::string_view path,
                                            FatDirEntry entry);
    std::expected<OpenFolder, std::string> Folder(std::string_view path);
    std::expected<OpenFolder, std::string> FindFolder(std::string_view path);
    // Taken from the free ones, as runs.
    std::vector<ClusterRun> Allocate(std::uint64_t count);
    // The runs chained one to the next, for the FAT's next flush.
    void Chain(std::span<const ClusterRun> runs);
    void GrowFolders();
    // Ends a batch: its folders grown, then handed to the output.
    std::expected<void, std::string> Cut();

    StepVolume volume_;
    StepOutput& output_;
    // Files come folder by folder: the last one is asked for again and again.
    std::string_view last_folder_path_;
    OpenFolder last_folder_;
    StepBatch batch_;
};

}  // namespace brinlo::fat
