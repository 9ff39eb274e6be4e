/*
 * Applies one share's placed entries to the volume model and sends the results to a StepOutput in
 * batches. Apply walks the entries and calls output_.Next before each one, then AddFolder or
 * AddFile. Both open the parent through Folder/FindFolder, which cache each DirectoryTable in the
 * model's folder map. Clusters come from Allocate and are linked by Chain, entries go in through
 * Append, and every changed folder is recorded in batch_. Cut grows the touched folders before
 * Finish sees them, marks them Written, and starts an empty batch.
 */
#include "fat/update/update_step.h"

#include <chrono>

#include "core/byte_units.h"
#include "core/drive_path.h"
#include "core/layout_views.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"

namespace brinlo::fat {
namespace {

// Seconds since the epoch converted to FatTime. Only folders this run makes use it; files take the
// time their decision gives.
FatTime Now() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return ToFatTime(static_cast<std::time_t>(seconds.count()));
}

}  // namespace

// Files come folder by folder: the last one is asked for again and again.
std::expected<OpenFolder, std::string> UpdateStep::Folder(std::string_view path) {
    // The cache is filled only after a successful find, so a null table means nothing is cached
    // yet.
    if (last_folder_.table != nullptr && path == last_folder_path_) return last_folder_;
    auto found = FindFolder(path);
    if (found) {
        last_folder_path_ = path;
        last_folder_ = *found;
    }
    return found;
}

std::expected<OpenFolder, std::string> UpdateStep::FindFolder(std::string_view path) {
    std::string key = DrivePathKey(path);
    // Every table read or made stays in the model's folder map, and OpenFolder points at its key
    // and value there.
    if (const auto found = volume_.model.folders.find(key); found != volume_.model.folders.end()) {
        return OpenFolder{.key = &found->first, .table = &found->second};
    }
    // A placeholder only; each branch below assigns a result.
    std::expected<DirectoryTable, std::string> read = std::unexpected(std::string{});
    if (key == "/") {
        read = volume_.record().type == FatType::kFat32
                   ? DirectoryTable::ReadChain(volume_.device, volume_.offset, volume_.model.table,
                                               volume_.record().root_cluster, "/")
                   : DirectoryTable::ReadRoot(volume_.device, volume_.offset, volume_.model.table);
    } else {
        // Not through Folder(): the caller's path is the one to remember.
        auto parent = FindFolder(ResolvedDriveFolder(path));
        if (!parent) return std::unexpected(parent.error());
        const std::optional<FolderEntry> entry = parent->table->Find(DriveName(path));
        // A missing name and a file of that name both give kFatNotFolder.
        if (!entry || !entry->folder()) {
            return std::unexpected(
                FormatText(Tr(texts::kFatNotFolder), {{"path", std::string(path)}}));
        }
        read = DirectoryTable::ReadChain(volume_.device, volume_.offset, volume_.model.table,
                                         entry->first_cluster, std::string(path));
    }
    if (!read) return std::unexpected(read.error());
    // The key was not found above, so this emplace inserts.
    const auto added = volume_.model.folders.emplace(std::move(key), std::move(*read)).first;
    return OpenFolder{.key = &added->first, .table = &added->second};
}

// Free clusters from where the last allocation ended, front to back, so
// the data goes out in ascending order. Past the volume's free space the
// count goes on with clusters that are not there, for the refusal.
std::vector<ClusterRun> UpdateStep::Allocate(std::uint64_t count) {
    VolumeModel& model = volume_.model;
    std::vector<ClusterRun> taken;
    // Extends the last run when the cluster follows it directly. For example, with cursor 5,
    // clusters 5 and 6 free, 7 taken and 8 free, a count of 3 gives {5,2} then {8,1}.
    const auto add = [&](std::uint32_t cluster) {
        if (!taken.empty() && taken.back().first + taken.back().count == cluster) {
            ++taken.back().count;
        } else {
            taken.push_back({.first = cluster, .count = 1});
        }
    };
    const std::uint32_t end = model.table.record().clusters + kFirstCluster;
    std::uint32_t looked = 0;
    for (std::uint64_t left = count; left > 0;) {
        // looked counts the clusters checked since the last one taken. After a full lap with none
        // free, or when free is 0, scanning stops.
        if (model.free > 0 && looked < model.table.record().clusters) {
            // The cursor wraps to the first data cluster and keeps its place for the next call.
            if (model.cursor >= end) model.cursor = kFirstCluster;
            const std::uint32_t cluster = model.cursor++;
            ++looked;
            if (model.table.IsFree(cluster)) {
                model.table.Take(cluster);
                add(cluster);
                --model.free;
                --left;
                looked = 0;
            }
            continue;
        }
        // These numbers lie past the volume's last cluster and are not taken in the table. They
        // keep the total equal to count while shortfall records how far short the volume is.
        add(end + static_cast<std::uint32_t>(model.shortfall++));
        --left;
    }
    // Includes the clusters that are not there.
    model.allocated += count;
    return taken;
}

void UpdateStep::Chain(std::span<const ClusterRun> runs) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Each run points at the next run's first cluster, and the last run gets the end mark.
        volume_.model.table.Link(
            runs[i], i + 1 < runs.size() ? runs[i + 1].first : volume_.model.table.EndMark());
    }
}

std::expected<void, std::string> UpdateStep::Append(const OpenFolder& folder, std::string_view path,
                                                    FatDirEntry entry) {
    const std::string_view name = DriveName(path);
    // The output supplies the short name; long-name units are built only when that choice asks for
    // them.
    auto choice = output_.ShortNameFor(folder, name);
    if (!choice) return std::unexpected(choice.error());
    entry.short_name = choice->name;
    if (choice->needs_long_name) {
        auto units = LongNameUnits(name);
        if (!units) {
            return std::unexpected(FormatText(
                Tr(texts::kFatBadName), {{"path", std::string(path)}, {"reason", units.error()}}));
        }
        entry.long_name = std::move(*units);
    }
    DirectoryTable& table = *folder.table;
    // On failure the error names the full folder and the slots it would need with this entry
    // included.
    if (!table.Append(entry)) {
        const std::string shown = *folder.key == "/" ? "/" : std::string(ResolvedDriveFolder(path));
        return std::unexpected(FormatText(
            Tr(table.fixed() ? texts::kFatRootFull : texts::kFatFolderTooLarge),
            {{"path", shown},
             {"slots", std::to_string(table.SlotsNeeded(EntrySlots(entry.long_name.size())))}}));
    }
    // Touch records the folder once, so Cut grows it and hands it to the output.
    batch_.Touch(*folder.table);
    return {};
}

std::expected<void, std::string> UpdateStep::AddFolder(const DriveEntry& entry) {
    auto parent = Folder(ResolvedDriveFolder(entry.drive_path));
    if (!parent) return std::unexpected(parent.error());
    // An existing folder is only loaded, so its children can be found later; an existing file of
    // that name is an error.
    if (const auto there = parent->table->Find(DriveName(entry.drive_path))) {
        if (!there->folder()) {
            return std::unexpected(
                FormatText(Tr(texts::kFatNotFolder), {{"path", std::string(entry.drive_path)}}));
        }
        auto loaded = Folder(entry.drive_path);
        if (!loaded) return std::unexpected(loaded.error());
        return {};
    }
    // The new folder's one cluster is taken and end-marked before its entry exists.
    const std::vector<ClusterRun> taken = Allocate(1);
    Chain(taken);
    const std::uint32_t cluster = taken.front().first;
    // The root is recorded as 0 here; any other parent is given by its first cluster.
    const std::uint32_t parent_cluster = *parent->key == "/" ? 0 : parent->table->chain().front();
    const FatTime now = Now();
    FatDirEntry made;
    made.attributes = kAttrFolder;
    made.first_cluster = cluster;
    made.time = now;
    if (auto added = Append(*parent, entry.drive_path, made); !added) return added;
    // The new table joins the map and the batch, so it is written at the next Cut.
    const auto made_folder = volume_.model.folders.emplace(
        DrivePathKey(entry.drive_path),
        DirectoryTable::Made(volume_.record(), cluster, parent_cluster, now));
    batch_.Touch(made_folder.first->second);
    return {};
}

std::expected<void, std::string> UpdateStep::AddFile(const DriveEntry& entry) {
    auto parent = Folder(ResolvedDriveFolder(entry.drive_path));
    if (!parent) return std::unexpected(parent.error());
    // The FAT entry's size field holds 32 bits.
    if (entry.size > 0xFFFFFFFFu) {
        return std::unexpected(
            FormatText(Tr(texts::kFatFileTooLarge),
                       {{"path", entry.drive_path}, {"size", FormatBytes(entry.size)}}));
    }
    const std::optional<FolderEntry> there = parent->table->Find(DriveName(entry.drive_path));
    const auto decided = output_.DecideFile(entry, there);
    if (!decided) return std::unexpected(decided.error());
    // An unchanged file takes no clusters and touches no folder.
    if (decided->unchanged) {
        output_.Kept(entry.size);
        return {};
    }
    // What it replaces, known before anything is taken for it.
    if (there.has_value() && there->folder()) {
        return std::unexpected(FormatText(Tr(texts::kFatNotFile), {{"path", entry.drive_path}}));
    }
    std::vector<ClusterRun> old;
    // The old chain is read before any allocation, so a broken chain stops the step before
    // anything is taken.
    if (there.has_value() && there->first_cluster != 0) {
        auto chain = volume_.model.table.Chain(there->first_cluster);
        if (!chain) {
            return std::unexpected(
                FormatText(Tr(texts::kFatFileBroken),
                           {{"file", entry.drive_path}, {"reason", chain.error()}}));
        }
        old = std::move(*chain);
    }
    const std::uint32_t cluster_bytes = volume_.record().cluster_bytes;
    // Rounds up. For example, 5000 bytes with 4096-byte clusters gives 2 clusters, and an empty
    // file gives none, so first is 0.
    const std::vector<ClusterRun> runs = Allocate((entry.size + cluster_bytes - 1) / cluster_bytes);
    Chain(runs);
    const std::uint32_t first = runs.empty() ? 0 : runs.front().first;
    const auto size = static_cast<std::uint32_t>(entry.size);
    // first and count mark this file's slice of batch_.runs, which is appended next.
    batch_.files.push_back({.source = entry.source_tail,
                            .seen = entry.identity,
                            .size = entry.size,
                            .first = batch_.runs.size(),
                            .count = runs.size()});
    batch_.runs.insert(batch_.runs.end(), runs.begin(), runs.end());

    if (there.has_value()) {
        // The old runs wait in the batch and are released only when the output handles it, after
        // the entry points at the new chain.
        for (const ClusterRun& run : old) batch_.old_clusters += run.count;
        batch_.old_runs.insert(batch_.old_runs.end(), old.begin(), old.end());
        parent->table->Switch(*there, first, size, decided->time);
        batch_.Touch(*parent->table);
        return {};
    }
    FatDirEntry made;
    made.attributes = kAttrArchive;
    made.first_cluster = first;
    made.size = size;
    made.time = decided->time;
    return Append(*parent, entry.drive_path, made);
}

void UpdateStep::GrowFolders() {
    for (DirectoryTable* touched : batch_.touched) {
        DirectoryTable& folder = *touched;
        const std::uint32_t missing = folder.MissingClusters();
        if (missing == 0) continue;
        const std::uint32_t tail = folder.chain().back();
        const std::vector<ClusterRun> added = Allocate(missing);
        Chain(added);
        // A folder already on the volume has its link deferred to batch_.links, for the output to
        // set once the new clusters are written.
        if (folder.first_new() != 0) {
            batch_.links.emplace_back(tail, added.front().first);
        } else {
            // The folder is new: no one sees it yet.
            volume_.model.table.Link({.first = tail, .count = 1}, added.front().first);
        }
        // The new clusters go after the folder's existing ones, so its chain stays in order.
        folder.AddClusters(added);
    }
}

std::expected<void, std::string> UpdateStep::Apply(const DriveLayout& part) {
    const std::uint64_t cluster_bytes = volume_.record().cluster_bytes;
    for (const DriveEntry& entry : part.entries) {
        if (!StepPlaces(entry)) continue;
        // Next runs for every placed entry, folders too, so the plan's decisions line up one to
        // one with the entries.
        if (auto next = output_.Next(); !next) return next;
        if (entry.folder) {
            if (auto added = AddFolder(entry); !added) return added;
            continue;
        }
        // Not room enough beside what this batch replaces: the batch goes
        // first, and gives its old clusters back.
        const std::uint64_t needed = (entry.size + cluster_bytes - 1) / cluster_bytes + 1;
        // Cutting helps only when the batch has replaced clusters to give back.
        if (needed > volume_.model.free && batch_.old_clusters != 0) {
            if (auto cut = Cut(); !cut) return cut;
        }
        if (auto added = AddFile(entry); !added) return added;
    }
    if (auto ended = output_.End(); !ended) return ended;
    // The last batch is cut after End, even when it holds nothing.
    return Cut();
}

std::expected<void, std::string> UpdateStep::Cut() {
    // Folders are grown first, so Finish sees them complete.
    GrowFolders();
    if (auto finished = output_.Finish(batch_); !finished) return finished;
    // After the batch, later additions to these folders follow the order for folders that already
    // exist.
    for (DirectoryTable* folder : batch_.touched) folder->Written();
    batch_ = {};
    return {};
}

}  // namespace brinlo::fat
