#include "fat/update/update_step_plan.h"

#include <algorithm>

#include "core/drive_path.h"
#include "core/layout_views.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"

namespace brinlo::fat {

StepPlan::StepPlan(StepVolume volume, StepShare share, const SourceInspector& inspect)
    : volume_(volume), share_(share), inspect_(inspect) {
    share_.planned.reserve(share_.part.entries.size());
    // Entries come folder by folder, so the key changes seldom.
    std::string_view folder;
    std::vector<std::string_view>* names = nullptr;
    for (const DriveEntry& entry : share_.part.entries) {
        if (!StepPlaces(entry)) continue;
        if (names == nullptr || ResolvedDriveFolder(entry.drive_path) != folder) {
            folder = ResolvedDriveFolder(entry.drive_path);
            names = &children_[DrivePathKey(folder)];
        }
        names->push_back(DriveName(entry.drive_path));
    }
}

std::expected<FileDecision, std::string> StepPlan::DecideFile(
    const DriveEntry& file, const std::optional<FolderEntry>& there) {
    auto found = SourceTime(file, share_.part.source_root, inspect_);
    if (!found) return std::unexpected(found.error());
    FileDecision& decision = decided().file;
    decision.time = *found;
    // A file the volume holds as the source has it, as an earlier or
    // stopped run left it, is not written again: that is what lets a
    // full stick take the same tree, and a stopped run be completed.
    const FatTime& time = decision.time;
    if (there.has_value() && !there->folder() && there->size == file.size &&
        there->modified.date == time.date && there->modified.time == time.time) {
        auto same = SameContents(*there, file);
        if (!same) return std::unexpected(same.error());
        decision.unchanged = *same;
    }
    return decision;
}

std::expected<bool, std::string> StepPlan::SameContents(const FolderEntry& there,
                                                        const DriveEntry& file) {
    if (file.size == 0) return there.first_cluster == 0;
    auto chain = volume_.model.table.Chain(there.first_cluster);
    if (!chain) return false;  // a broken file is written anew
    const std::uint64_t cluster_bytes = volume_.record().cluster_bytes;
    std::uint64_t clusters = 0;
    for (const ClusterRun& run : *chain) clusters += run.count;
    if (clusters * cluster_bytes < file.size) return false;
    // Where the comparison stands: a run, and bytes into it.
    std::size_t run = 0;
    std::uint64_t within = 0;
    bool same = true;
    std::vector<std::uint8_t> held;
    const auto compare =
        [&](std::span<const std::uint8_t> piece) -> std::expected<void, std::string> {
        while (same && !piece.empty()) {
            if (run == chain->size()) {
                same = false;  // the source is longer than the file there
                break;
            }
            const ClusterRun& at = (*chain)[run];
            const std::uint64_t run_bytes = std::uint64_t{at.count} * cluster_bytes;
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>({run_bytes - within, piece.size(), 1024 * 1024}));
            held.resize(n);
            if (auto read = volume_.device.ReadAt(
                    volume_.offset + volume_.ClusterAt(at.first) + within, held);
                !read) {
                return read;
            }
            same = std::equal(held.begin(), held.end(), piece.begin());
            piece = piece.subspan(n);
            within += n;
            if (within == run_bytes) {
                ++run;
                within = 0;
            }
        }
        return {};
    };
    if (auto read = share_.read(share_.part.SourceOf(file), file.identity, file.size, compare);
        !read) {
        return std::unexpected(read.error());
    }
    return same;
}

// The folder's new names all at once, plain ones first, so an alias never
// takes a name that a later file really has.
std::expected<ShortNameChoice, std::string> StepPlan::ShortNameFor(const OpenFolder& folder,
                                                                   std::string_view name) {
    auto& chosen = choices_[*folder.key];
    if (chosen.empty()) {
        std::vector<std::string_view> names;
        for (const std::string_view child : children_[*folder.key]) {
            if (folder.table->Find(child)) continue;
            names.push_back(child);
        }
        const std::vector<ShortName> taken = folder.table->TakenShortNames();
        const std::vector<ShortNameChoice> choices = AssignShortNames(names, taken);
        for (std::size_t i = 0; i < names.size(); ++i) chosen.emplace(names[i], choices[i]);
    }
    const auto found = chosen.find(name);
    if (found == chosen.end()) {
        return std::unexpected(
            FormatText(Tr(texts::kFatBadPath),
                       {{"path", std::string(name)}, {"reason", Tr(texts::kFatNoParent)}}));
    }
    decided().name = found->second;
    // Held only until the folder's last new name is placed.
    chosen.erase(found);
    if (chosen.empty()) {
        choices_.erase(*folder.key);
        children_.erase(*folder.key);
    }
    return decided().name;
}

// Nothing is written: the FAT's changes were made only as the writing
// makes them.
std::expected<void, std::string> StepPlan::Finish(const StepBatch& batch) {
    batch.ReleaseOld(volume_.model);
    for (DirectoryTable* folder : batch.touched) folder->TakeChanges();
    volume_.model.table.DropPending();
    return {};
}

}  // namespace brinlo::fat
