// Where a step's work goes, chosen by its caller, so that the plan and the
// writing run the same code and cannot drift: the step hands each of its
// decisions and batches to its output. The plan's output makes the
// decisions and settles each batch in memory; the writing's takes the
// plan's decisions and writes each batch in the safe order.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/drive_layout.h"
#include "fat/read/table_reader.h"
#include "fat/source_reader.h"
#include "fat/update/volume_model.h"

namespace brinlo::fat {

// The layout's drive paths are absolute and resolved: "/a/b" -> "b".
inline std::string_view DriveName(std::string_view drive_path) {
    return drive_path.substr(drive_path.rfind('/') + 1);
}

// The entries a step places: not the root, not the files the tools add.
inline bool StepPlaces(const DriveEntry& entry) {
    if (entry.drive_path == "/" || entry.drive_path.empty()) return false;
    return entry.folder || !entry.source_tail.empty();
}

// A step's share of the layout, how its source files are read, and the
// plan's decisions for its entries, in order.
struct StepShare {
    const DriveLayout& part;
    const SourceReader& read;
    std::vector<PlannedEntry>& planned;  // filled in by the plan, followed by the writing
};

// A folder as the step holds it, with its key, which the folder map keeps.
struct OpenFolder {
    const std::string* key = nullptr;
    DirectoryTable* table = nullptr;
};

// A file whose new contents a batch writes.
struct FileWrite {
    SourceText source;  // as the share has it
    SourceIdentity seen{};
    std::uint64_t size = 0;
    std::size_t first = 0;  // its runs in the batch's list, from here
    std::size_t count = 0;
};

// What goes out together: new data and the folders it changed, then the
// chains it replaces, which are free only once no entry points at them.
struct StepBatch {
    std::vector<FileWrite> files;
    std::vector<ClusterRun> runs;  // the files' clusters, one file after another
    // (last cluster, next): folders already seen, grown once their new clusters are written.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> links;
    std::vector<ClusterRun> old_runs;
    std::uint64_t old_clusters = 0;
    std::vector<DirectoryTable*> touched;  // each once, in the order met; the folder map keeps them
    std::unordered_set<const DirectoryTable*> touched_set;

    std::span<const ClusterRun> RunsOf(const FileWrite& file) const {
        return std::span(runs).subspan(file.first, file.count);
    }
    // Marks a folder to be grown and written.
    void Touch(DirectoryTable& folder) {
        if (touched_set.insert(&folder).second) touched.push_back(&folder);
    }
    // The replaced chains free in `model`, and cleared in its FAT at the next flush.
    void ReleaseOld(VolumeModel& model) const {
        for (const ClusterRun& run : old_runs) {
            for (std::uint32_t i = 0; i < run.count; ++i) model.table.Give(run.first + i);
            model.table.Clear(run);
        }
        model.released += old_clusters;
        model.free += old_clusters;
    }
};

// What tells the plan from the writing, as the step meets each entry and
// cuts each batch.
class StepOutput {
public:
    virtual ~StepOutput() = default;

    // On to the share's next entry: the plan decides about it, the writing
    // goes by what the plan decided.
    virtual std::expected<void, std::string> Next() = 0;
    // After the share's last entry, before its last batch: the writing
    // refuses a share that is not the one planned.
    virtual std::expected<void, std::string> End() = 0;
    // For the entry, a file: its time, and whether the volume holds it as
    // the source has it (`there` is the entry of its name).
    virtual std::expected<FileDecision, std::string> DecideFile(
        const DriveEntry& file, const std::optional<FolderEntry>& there) = 0;
    // For the entry, new in `folder`: its short name, chosen with the
    // folder's other new names.
    virtual std::expected<ShortNameChoice, std::string> ShortNameFor(const OpenFolder& folder,
                                                                     std::string_view name) = 0;
    // A file of `bytes` the volume holds already: done without a write.
    virtual void Kept(std::uint64_t bytes) = 0;
    // The batch, its folders grown: settled in memory, or written.
    virtual std::expected<void, std::string> Finish(const StepBatch& batch) = 0;
};

}  // namespace brinlo::fat
