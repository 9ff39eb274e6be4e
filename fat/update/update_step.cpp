#include "fat/update/update_step.h"

#include <algorithm>
#include <chrono>

#include "core/byte_units.h"
#include "core/drive_path.h"
#include "core/fat_names.h"
#include "core/layout_views.h"
#include "core/little_endian.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"

namespace brinlo::fat {
namespace {

// The layout's drive paths are absolute and resolved: "/a/b" -> "b".
std::string_view NameOf(std::string_view drive_path) {
    return drive_path.substr(drive_path.rfind('/') + 1);
}

FatTime Now() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return ToFatTime(static_cast<std::time_t>(seconds.count()));
}

}  // namespace

// Files come folder by folder: the last one is asked for again and again.
std::expected<UpdateStep::OpenFolder, std::string> UpdateStep::Folder(std::string_view path) {
    if (last_folder_.table != nullptr && path == last_folder_path_) return last_folder_;
    auto found = FindFolder(path);
    if (found) {
        last_folder_path_ = path;
        last_folder_ = *found;
    }
    return found;
}

std::expected<UpdateStep::OpenFolder, std::string> UpdateStep::FindFolder(std::string_view path) {
    std::string key = DrivePathKey(path);
    if (const auto found = model_.folders.find(key); found != model_.folders.end()) {
        return OpenFolder{&found->first, &found->second};
    }
    std::expected<DirectoryTable, std::string> read = std::unexpected(std::string{});
    if (key == "/") {
        read = record().type == FatType::kFat32
                   ? DirectoryTable::ReadChain(device_, offset_, model_.table, record().root_cluster, "/")
                   : DirectoryTable::ReadRoot(device_, offset_, model_.table);
    } else {
        // Not through Folder(): the caller's path is the one to remember.
        auto parent = FindFolder(ResolvedDriveFolder(path));
        if (!parent) return std::unexpected(parent.error());
        const std::optional<FolderEntry> entry = parent->table->Find(NameOf(path));
        if (!entry || !entry->folder()) {
            return std::unexpected(
                FormatText(Tr(texts::kFatNotFolder), {{"path", std::string(path)}}));
        }
        read = DirectoryTable::ReadChain(device_, offset_, model_.table, entry->first_cluster,
                                         std::string(path));
    }
    if (!read) return std::unexpected(read.error());
    const auto added = model_.folders.emplace(std::move(key), std::move(*read)).first;
    return OpenFolder{&added->first, &added->second};
}

// Free clusters from where the last allocation ended, front to back, so
// the data goes out in ascending order. Past the volume's free space the
// count goes on with clusters that are not there, for the refusal.
std::vector<ClusterRun> UpdateStep::Allocate(std::uint64_t count) {
    std::vector<ClusterRun> taken;
    const auto add = [&](std::uint32_t cluster) {
        if (!taken.empty() && taken.back().first + taken.back().count == cluster) {
            ++taken.back().count;
        } else {
            taken.push_back({cluster, 1});
        }
    };
    const std::uint32_t end = record().clusters + kFirstCluster;
    std::uint32_t looked = 0;
    for (std::uint64_t left = count; left > 0;) {
        if (model_.free > 0 && looked < record().clusters) {
            if (model_.cursor >= end) model_.cursor = kFirstCluster;
            const std::uint32_t cluster = model_.cursor++;
            ++looked;
            if (model_.table.IsFree(cluster)) {
                model_.table.Take(cluster);
                add(cluster);
                --model_.free;
                --left;
                looked = 0;
            }
            continue;
        }
        add(end + static_cast<std::uint32_t>(model_.shortfall++));
        --left;
    }
    model_.allocated += count;
    return taken;
}

void UpdateStep::Chain(std::span<const ClusterRun> runs) {
    if (out_ == nullptr) return;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        model_.table.Link(runs[i],
                          i + 1 < runs.size() ? runs[i + 1].first : model_.table.EndMark());
    }
}

// The folder's new names all at once, plain ones first, so an alias never
// takes a name that a later file really has. The writing takes the plan's.
std::expected<ShortNameChoice, std::string> UpdateStep::ChooseShortName(const OpenFolder& folder,
                                                                        std::string_view name) {
    if (out_ != nullptr) return current_->name;
    auto& chosen = choices_[*folder.key];
    if (chosen.empty()) {
        std::vector<std::string_view> views;
        std::vector<std::string> names;
        for (const std::string_view child : children_[*folder.key]) {
            if (folder.table->Find(child)) continue;
            views.push_back(child);
            names.emplace_back(child);
        }
        const std::vector<ShortName> taken = folder.table->TakenShortNames();
        const std::vector<ShortNameChoice> choices = AssignShortNames(names, taken);
        for (std::size_t i = 0; i < names.size(); ++i) chosen.emplace(views[i], choices[i]);
    }
    const auto found = chosen.find(name);
    if (found == chosen.end()) {
        return std::unexpected(
            FormatText(Tr(texts::kFatBadPath),
                       {{"path", std::string(name)}, {"reason", Tr(texts::kFatNoParent)}}));
    }
    current_->name = found->second;
    // Held only until the folder's last new name is placed.
    chosen.erase(found);
    if (chosen.empty()) {
        choices_.erase(*folder.key);
        children_.erase(*folder.key);
    }
    return current_->name;
}

std::expected<void, std::string> UpdateStep::Append(const OpenFolder& folder, std::string_view path,
                                                    FatDirEntry entry) {
    const std::string_view name = NameOf(path);
    auto choice = ChooseShortName(folder, name);
    if (!choice) return std::unexpected(choice.error());
    entry.short_name = choice->name;
    if (choice->needs_long_name) {
        auto units = LongNameUnits(std::string(name));
        if (!units) {
            return std::unexpected(FormatText(
                Tr(texts::kFatBadName), {{"path", std::string(path)}, {"reason", units.error()}}));
        }
        entry.long_name = std::move(*units);
    }
    DirectoryTable& table = *folder.table;
    if (!table.Append(entry)) {
        const std::string shown = *folder.key == "/" ? "/" : std::string(ResolvedDriveFolder(path));
        return std::unexpected(FormatText(
            Tr(table.fixed() ? texts::kFatRootFull : texts::kFatFolderTooLarge),
            {{"path", shown},
             {"slots",
              std::to_string(table.slots_in_use() + EntrySlots(entry.long_name.size()))}}));
    }
    Touch(*folder.table);
    return {};
}

std::expected<void, std::string> UpdateStep::AddFolder(const DriveEntry& entry) {
    auto parent = Folder(ResolvedDriveFolder(entry.drive_path));
    if (!parent) return std::unexpected(parent.error());
    if (const auto there = parent->table->Find(NameOf(entry.drive_path))) {
        if (!there->folder()) {
            return std::unexpected(
                FormatText(Tr(texts::kFatNotFolder), {{"path", std::string(entry.drive_path)}}));
        }
        auto loaded = Folder(entry.drive_path);
        if (!loaded) return std::unexpected(loaded.error());
        return {};
    }
    const std::vector<ClusterRun> taken = Allocate(1);
    Chain(taken);
    const std::uint32_t cluster = taken.front().first;
    const std::uint32_t parent_cluster = *parent->key == "/" ? 0 : parent->table->chain().front();
    const FatTime now = Now();
    FatDirEntry made;
    made.attributes = kAttrFolder;
    made.first_cluster = cluster;
    made.time = now;
    if (auto added = Append(*parent, entry.drive_path, made); !added) return added;
    const auto made_folder =
        model_.folders.emplace(DrivePathKey(entry.drive_path),
                               DirectoryTable::Made(record(), cluster, parent_cluster, now));
    Touch(made_folder.first->second);
    return {};
}
std::expected<bool, std::string> UpdateStep::SameContents(const FolderEntry& there,
                                                          const DriveEntry& entry) {
    if (entry.size == 0) return there.first_cluster == 0;
    auto chain = model_.table.Chain(there.first_cluster);
    if (!chain) return false;  // a broken file is written anew
    const std::uint64_t cluster_bytes = record().cluster_bytes;
    std::uint64_t clusters = 0;
    for (const ClusterRun& run : *chain) clusters += run.count;
    if (clusters * cluster_bytes < entry.size) return false;
    // Where the comparison stands: a run, and bytes into it.
    std::size_t run = 0;
    std::uint64_t within = 0;
    bool same = true;
    std::vector<std::uint8_t> held;
    const auto compare = [&](std::span<const std::uint8_t> piece) -> std::expected<void, std::string> {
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
            if (auto read = device_.ReadAt(offset_ + ClusterAt(at.first) + within, held); !read) {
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
    if (auto read = (*read_)(part_->SourceOf(entry), entry.size, compare); !read) {
        return std::unexpected(read.error());
    }
    return same;
}

std::expected<void, std::string> UpdateStep::AddFile(const DriveEntry& entry) {
    auto parent = Folder(ResolvedDriveFolder(entry.drive_path));
    if (!parent) return std::unexpected(parent.error());
    if (entry.size > 0xFFFFFFFFu) {
        return std::unexpected(FormatText(Tr(texts::kFatFileTooLarge),
                                          {{"path", entry.drive_path}, {"size", FormatBytes(entry.size)}}));
    }
    const std::optional<FolderEntry> there = parent->table->Find(NameOf(entry.drive_path));
    if (out_ == nullptr) {
        // The plan learns each file's time; the writing takes it from there.
        auto found = SourceTime(entry, part_->SourceOf(entry), inspect_);
        if (!found) return std::unexpected(found.error());
        current_->time = *found;
        // A file the volume holds as the source has it, as an earlier or
        // stopped run left it, is not written again: that is what lets a
        // full stick take the same tree, and a stopped run be completed.
        const FatTime& time = current_->time;
        if (there.has_value() && !there->folder() && there->size == entry.size &&
            there->modified.date == time.date && there->modified.time == time.time) {
            auto same = SameContents(*there, entry);
            if (!same) return std::unexpected(same.error());
            current_->unchanged = *same;
        }
    }
    if (current_->unchanged) {
        if (progress_ != nullptr && *progress_) {
            bytes_done_ += entry.size;
            (*progress_)(bytes_done_, ++files_done_);
        }
        return {};
    }
    // What it replaces, known before anything is taken for it.
    if (there.has_value() && there->folder()) {
        return std::unexpected(FormatText(Tr(texts::kFatNotFile), {{"path", entry.drive_path}}));
    }
    std::vector<ClusterRun> old;
    if (there.has_value() && there->first_cluster != 0) {
        auto chain = model_.table.Chain(there->first_cluster);
        if (!chain) {
            return std::unexpected(
                FormatText(Tr(texts::kFatFileBroken),
                           {{"file", entry.drive_path}, {"reason", chain.error()}}));
        }
        old = std::move(*chain);
    }
    const std::uint32_t cluster_bytes = record().cluster_bytes;
    const std::vector<ClusterRun> runs = Allocate((entry.size + cluster_bytes - 1) / cluster_bytes);
    Chain(runs);
    const std::uint32_t first = runs.empty() ? 0 : runs.front().first;
    const auto size = static_cast<std::uint32_t>(entry.size);
    files_.push_back({entry.source_tail, entry.size, batch_runs_.size(), runs.size()});
    batch_runs_.insert(batch_runs_.end(), runs.begin(), runs.end());

    if (there.has_value()) {
        for (const ClusterRun& run : old) old_clusters_ += run.count;
        old_runs_.insert(old_runs_.end(), old.begin(), old.end());
        parent->table->Switch(*there, first, size, current_->time);
        Touch(*parent->table);
        return {};
    }
    FatDirEntry made;
    made.attributes = kAttrArchive;
    made.first_cluster = first;
    made.size = size;
    made.time = current_->time;
    return Append(*parent, entry.drive_path, made);
}

void UpdateStep::GrowFolders() {
    for (DirectoryTable* touched : touched_) {
        DirectoryTable& folder = *touched;
        const std::uint32_t missing = folder.MissingClusters();
        if (missing == 0) continue;
        const std::uint32_t tail = folder.chain().back();
        const std::vector<ClusterRun> added = Allocate(missing);
        Chain(added);
        if (folder.first_new() != 0) {
            links_.emplace_back(tail, added.front().first);
        } else if (out_ != nullptr) {
            // The folder is new: no one sees it yet.
            model_.table.Link({tail, 1}, added.front().first);
        }
        folder.AddClusters(added);
    }
}

std::expected<void, std::string> UpdateStep::Apply(const DriveLayout& part,
                                                        std::size_t index) {
    part_ = &part;
    if (model_.planned.size() <= index) model_.planned.resize(index + 1);
    planned_ = &model_.planned[index];
    std::size_t next = 0;
    if (out_ == nullptr) {
        planned_->reserve(part.entries.size());
        // Entries come folder by folder, so the key changes seldom.
        std::string_view folder;
        std::vector<std::string_view>* names = nullptr;
        for (const DriveEntry& entry : part.entries) {
            if (entry.source_tail.empty() && !entry.folder) continue;
            if (entry.drive_path == "/" || entry.drive_path.empty()) continue;
            if (names == nullptr || ResolvedDriveFolder(entry.drive_path) != folder) {
                folder = ResolvedDriveFolder(entry.drive_path);
                names = &children_[DrivePathKey(folder)];
            }
            names->push_back(NameOf(entry.drive_path));
        }
    }
    // The entry the plan decides about, or the writing follows.
    const auto decided = [&]() -> std::expected<void, std::string> {
        if (out_ == nullptr) {
            current_ = &planned_->emplace_back();
        } else if (next < planned_->size()) {
            current_ = &(*planned_)[next++];
        } else {
            return std::unexpected(FormatText(
                Tr(texts::kFatBadPath),
                {{"path", part.source_root.string()}, {"reason", std::to_string(next)}}));
        }
        return {};
    };
    const std::uint64_t cluster_bytes = record().cluster_bytes;
    for (const DriveEntry& entry : part.entries) {
        if (entry.drive_path == "/" || entry.drive_path.empty()) continue;
        if (!entry.folder && entry.source_tail.empty()) continue;  // the tools' own
        if (auto known = decided(); !known) return known;
        if (entry.folder) {
            if (auto added = AddFolder(entry); !added) return added;
            continue;
        }
        // Not room enough beside what this batch replaces: the batch goes
        // first, and gives its old clusters back.
        const std::uint64_t needed = (entry.size + cluster_bytes - 1) / cluster_bytes + 1;
        if (needed > model_.free && old_clusters_ != 0) {
            if (auto cut = Cut(); !cut) return cut;
        }
        if (auto added = AddFile(entry); !added) return added;
    }
    if (out_ != nullptr && next != planned_->size()) {
        // Not the share that was planned: nothing of it is written.
        return std::unexpected(
            FormatText(Tr(texts::kFatBadPath),
                       {{"path", part.source_root.string()}, {"reason", std::to_string(next)}}));
    }
    return Cut();
}

std::expected<void, std::string> UpdateStep::Cut() {
    GrowFolders();
    if (out_ == nullptr) {
        Settle();
    } else if (auto written = Write(*out_); !written) {
        return written;
    }
    for (DirectoryTable* folder : touched_) folder->Written();
    files_.clear();
    batch_runs_.clear();
    links_.clear();
    old_runs_.clear();
    old_clusters_ = 0;
    touched_.clear();
    touched_set_.clear();
    return {};
}

void UpdateStep::Settle() {
    ReleaseOld();
    for (DirectoryTable* folder : touched_) folder->TakeChanges();
}

void UpdateStep::ReleaseOld() {
    for (const ClusterRun& run : old_runs_) {
        for (std::uint32_t i = 0; i < run.count; ++i) model_.table.Give(run.first + i);
        if (out_ != nullptr) model_.table.Clear(run);
    }
    model_.released += old_clusters_;
    model_.free += old_clusters_;
}

}  // namespace brinlo::fat
