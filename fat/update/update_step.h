// One step's share of a write into an existing volume.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/drive_layout.h"
#include "fat/block_device.h"
#include "fat/format/constants.h"
#include "fat/fresh/fat_writer.h"
#include "fat/source_reader.h"
#include "fat/update/volume_model.h"

namespace brinlo::fat {

// One step's share applied to the model in batches: each planned
// (allocation, folders, names), then either settled in memory, when
// planning, or written in the safe order.
class UpdateStep {
public:
    using Progress = std::function<void(std::uint64_t, std::uint64_t)>;
    // Without `out`, only in memory: the plan.
    UpdateStep(VolumeModel& model, const BlockDevice& device, std::uint64_t offset,
         const SourceInspector& inspect, BlockDevice* out = nullptr,
         const SourceReader* read = nullptr, const Progress* progress = nullptr)
        : model_(model),
          device_(device),
          offset_(offset),
          inspect_(inspect),
          out_(out),
          read_(read),
          progress_(progress) {}

    std::expected<void, std::string> Apply(const DriveLayout& part, std::size_t index);

private:
    // Ends a batch: its folders grown, then written or settled.
    std::expected<void, std::string> Cut();
    // The links and the freed chains, in memory only.
    void Settle();
    // The replaced files' old chains freed in the FAT and counted.
    void ReleaseOld();
    std::expected<void, std::string> Write(BlockDevice& device);

    struct FileWrite {
        SourceText source;  // as the share has it
        std::uint64_t size;
        std::size_t first;  // its runs in the batch's list, from here
        std::size_t count;
    };
    std::span<const ClusterRun> RunsOf(const FileWrite& file) const {
        return std::span(batch_runs_).subspan(file.first, file.count);
    }

    const FatBootRecord& record() const { return model_.table.record(); }
    std::uint64_t ClusterAt(std::uint32_t cluster) const { return record().ClusterOffset(cluster); }
    // A folder as the step holds it, with its key, which the folder map keeps.
    struct OpenFolder {
        const std::string* key;
        DirectoryTable* table;
    };
    std::expected<OpenFolder, std::string> Folder(std::string_view path);
    std::expected<OpenFolder, std::string> FindFolder(std::string_view path);
    // Taken from the free ones, as runs.
    std::vector<ClusterRun> Allocate(std::uint64_t count);
    // When writing, the runs chained one to the next, to be written; the
    // plan needs only to know they are taken.
    void Chain(std::span<const ClusterRun> runs);
    std::expected<ShortNameChoice, std::string> ChooseShortName(const OpenFolder& folder,
                                                                std::string_view name);
    std::expected<void, std::string> AddFolder(const DriveEntry& entry);
    std::expected<void, std::string> AddFile(const DriveEntry& entry);
    std::expected<bool, std::string> SameContents(const FolderEntry& there, const DriveEntry& entry);
    std::expected<void, std::string> Append(const OpenFolder& folder, std::string_view path,
                                            FatDirEntry entry);
    void GrowFolders();
    std::expected<void, std::string> WriteFolderSlots(BlockDevice& device);
    std::expected<void, std::string> WriteInfoSector(BlockDevice& device);

    VolumeModel& model_;
    const BlockDevice& device_;
    std::uint64_t offset_;
    const SourceInspector& inspect_;
    BlockDevice* out_;
    const SourceReader* read_;
    const Progress* progress_;
    std::uint64_t bytes_done_ = 0;
    std::uint64_t files_done_ = 0;
    const DriveLayout* part_ = nullptr;
    // The plan's decisions for the part, and the entry at hand: the plan
    // fills them in, the writing goes by them.
    std::vector<PlannedEntry>* planned_ = nullptr;
    PlannedEntry* current_ = nullptr;
    std::string_view last_folder_path_;
    OpenFolder last_folder_{nullptr, nullptr};
    std::vector<FileWrite> files_;
    std::vector<ClusterRun> batch_runs_;  // the files' clusters, one file after another
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links_;
    std::vector<ClusterRun> old_runs_;
    std::uint64_t old_clusters_ = 0;
    // Marks a folder to be grown and written, once, in the order met.
    void Touch(DirectoryTable& folder) {
        if (touched_set_.insert(&folder).second) touched_.push_back(&folder);
    }
    std::vector<DirectoryTable*> touched_;  // each once; the folder map keeps them
    std::unordered_set<const DirectoryTable*> touched_set_;
    // Only while planning. Names are views of the share's text, which
    // outlives the step.
    std::unordered_map<std::string, std::unordered_map<std::string_view, ShortNameChoice>> choices_;
    // The part's names by the key of their folder.
    std::unordered_map<std::string, std::vector<std::string_view>> children_;
};

}  // namespace brinlo::fat
