/*
 * Runs one part's entries into a volume model, either to plan (no output) or to write (with an
 * output). Apply gathers each folder's new child names, then adds folders and files in layout
 * order. Folder and FindFolder load folder tables on demand, parents first, and keep them in the
 * model. AddFile records or replays each file's time, skips files whose size, time and contents
 * match, and otherwise allocates and chains clusters and appends or switches the entry, collecting
 * the old chain. Cut closes a batch. Both passes must see the same entries in the same order,
 * because times are replayed by position.
 */
#include "fat/update_step.h"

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

std::string NameOf(std::string_view drive_path) {
    // Takes the text after the last '/'; with no '/', npos + 1 wraps to 0 and the whole path is
    // kept. For example, "/a/b.txt" gives "b.txt".
    return std::string(drive_path.substr(drive_path.rfind('/') + 1));
}

FatTime Now() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // The current wall-clock time, in whole seconds, is the time given to the entries of new
    // folders.
    return ToFatTime(static_cast<std::time_t>(seconds.count()));
}

}  // namespace

// Files come folder by folder: the last one is asked for again and again.
std::expected<DirectoryTable*, std::string> UpdateStep::Folder(const std::string& path) {
    // The cache is updated only on success, so a failed lookup is tried again the next time it is
    // asked for.
    if (last_folder_ != nullptr && path == last_folder_path_) return last_folder_;
    auto found = FindFolder(path);
    if (found) {
        last_folder_path_ = path;
        last_folder_ = *found;
    }
    return found;
}

std::expected<DirectoryTable*, std::string> UpdateStep::FindFolder(const std::string& path) {
    // Folders are stored by DrivePathKey, so every spelling of a path that maps to the same key
    // shares one table.
    const std::string key = DrivePathKey(path);
    if (const auto found = model_.folders.find(key); found != model_.folders.end()) {
        return &found->second;
    }
    std::expected<DirectoryTable, std::string> read = std::unexpected(std::string{});
    if (key == "/") {
        // A FAT32 root is a cluster chain starting at root_cluster; on FAT12 and FAT16 the root is
        // a fixed region.
        read = record().type == FatType::kFat32
                   ? DirectoryTable::ReadChain(device_, offset_, model_.table, record().root_cluster, "/")
                   : DirectoryTable::ReadRoot(device_, offset_, model_.table);
    } else {
        // Going through Folder loads every ancestor first, up to the root, and caches the parent
        // for the siblings that follow.
        auto parent = Folder(DriveFolder(path));
        if (!parent) return std::unexpected(parent.error());
        const FolderEntry* entry = (*parent)->Find(NameOf(path));
        if (entry == nullptr || !entry->folder()) {
            return std::unexpected(FormatText(Tr(texts::kFatNotFolder), {{"path", path}}));
        }
        read = DirectoryTable::ReadChain(device_, offset_, model_.table, entry->first_cluster, path);
    }
    if (!read) return std::unexpected(read.error());
    // unordered_map elements keep their address when the map rehashes, so the returned pointer
    // holds until LetGo erases the key.
    return &model_.folders.emplace(key, std::move(*read)).first->second;
}


// Free clusters from where the last allocation ended, front to back, so
// the data goes out in ascending order. Past the volume's free space the
// count goes on with clusters that are not there, for the refusal.
std::vector<std::uint32_t> UpdateStep::Allocate(std::uint64_t count) {
    std::vector<std::uint32_t> taken;
    const std::uint32_t end = record().clusters + kFirstCluster;
    // Counts the clusters checked since the last free one was found; reaching the cluster count
    // means a full lap found none, and what is left goes to the shortfall.
    std::uint32_t looked = 0;
    while (taken.size() < count) {
        if (model_.free > 0 && looked < record().clusters) {
            // The cursor wraps from the volume's end back to the first data cluster.
            if (model_.cursor >= end) model_.cursor = kFirstCluster;
            const std::uint32_t cluster = model_.cursor++;
            ++looked;
            if (model_.table.Get(cluster) == 0) {
                // Each cluster is marked end-of-chain as soon as it is taken, so later calls skip
                // it; Chain sets the real links afterwards.
                model_.table.Set(cluster, model_.table.EndMark());
                taken.push_back(cluster);
                --model_.free;
                looked = 0;
            }
            continue;
        }
        // Missing clusters are numbered from the volume's end upward. With 1000 clusters, end is
        // 1002, so the first missing one is 1002 and the next is 1003.
        taken.push_back(end + static_cast<std::uint32_t>(model_.shortfall++));
    }
    // Counts every requested cluster, the missing ones included.
    model_.allocated += count;
    return taken;
}

void UpdateStep::Chain(const std::vector<std::uint32_t>& clusters) {
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        // Each cluster points to the next, and the last gets the end mark. For example, {7, 8, 12}
        // gives 7→8, 8→12 and 12→end.
        SetReal(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : model_.table.EndMark());
    }
}

// The folder's new names all at once, plain ones first, so an alias never
// takes a name that a later file really has.
std::expected<ShortNameChoice, std::string> UpdateStep::ChooseShortName(
    const std::string& folder_key, DirectoryTable& folder, const std::string& name) {
    auto& chosen = choices_[folder_key];
    if (chosen.empty()) {
        std::vector<std::string_view> views;
        std::vector<std::string> names;
        // Only names the folder lacks get a choice; existing entries keep their short names.
        for (const std::string_view child : children_[folder_key]) {
            if (folder.Find(child) != nullptr) continue;
            views.push_back(child);
            names.emplace_back(child);
        }
        // The folder's existing short names are passed in so that no new name collides with them.
        const std::vector<ShortName> taken = folder.TakenShortNames();
        const std::vector<ShortNameChoice> choices = AssignShortNames(names, taken);
        // names, views and choices run in parallel by index; the map keys are views into the
        // part's layout entries.
        for (std::size_t i = 0; i < names.size(); ++i) chosen.emplace(views[i], choices[i]);
    }
    const auto found = chosen.find(name);
    // A name that is not among the folder's new children has no choice.
    if (found == chosen.end()) {
        return std::unexpected(FormatText(Tr(texts::kFatBadPath),
                                          {{"path", name}, {"reason", Tr(texts::kFatNoParent)}}));
    }
    return found->second;
}

std::expected<void, std::string> UpdateStep::Append(DirectoryTable& folder,
                                                            const std::string& folder_key,
                                                            const std::string& path,
                                                            FatDirEntry entry) {
    const std::string name = NameOf(path);
    // The long name's units are checked first, so a name that cannot be encoded fails before a
    // short name is used for it.
    auto units = LongNameUnits(name);
    if (!units) {
        return std::unexpected(
            FormatText(Tr(texts::kFatBadName), {{"path", path}, {"reason", units.error()}}));
    }
    auto choice = ChooseShortName(folder_key, folder, name);
    if (!choice) return std::unexpected(choice.error());
    entry.short_name = choice->name;
    // The long name is stored only when the short name cannot stand for the name alone.
    if (choice->needs_long_name) entry.long_name = std::move(*units);
    if (!folder.Append(entry)) {
        const std::string shown = folder_key == "/" ? "/" : DriveFolder(path);
        // The slot count reported is what the folder would need with this entry: the slots in use
        // plus this entry's.
        return std::unexpected(FormatText(
            Tr(folder.fixed() ? texts::kFatRootFull : texts::kFatFolderTooLarge),
            {{"path", shown}, {"slots", std::to_string(folder.slots_in_use() + EntrySlots(entry.long_name.size()))}}));
    }
    Touch(folder_key);
    return {};
}

std::expected<void, std::string> UpdateStep::AddFolder(const DriveEntry& entry) {
    const std::string parent_path = DriveFolder(entry.drive_path);
    auto parent = Folder(parent_path);
    if (!parent) return std::unexpected(parent.error());
    // An existing folder of the same name is only loaded, so its children can be found; an
    // existing file of that name is an error.
    if (const FolderEntry* there = (*parent)->Find(NameOf(entry.drive_path))) {
        if (!there->folder()) {
            return std::unexpected(FormatText(Tr(texts::kFatNotFolder), {{"path", entry.drive_path}}));
        }
        auto loaded = Folder(std::string(entry.drive_path));
        if (!loaded) return std::unexpected(loaded.error());
        return {};
    }
    // One cluster for the new folder. The parent's cluster is passed as 0 when the parent is the
    // root.
    const std::uint32_t cluster = Allocate(1).front();
    const std::string parent_key = DrivePathKey(parent_path);
    const std::uint32_t parent_cluster = parent_key == "/" ? 0 : (*parent)->chain().front();
    const FatTime now = Now();
    FatDirEntry made;
    made.attributes = kAttrFolder;
    made.first_cluster = cluster;
    made.time = now;
    if (auto added = Append(**parent, parent_key, std::string(entry.drive_path), made); !added)
        return added;
    const std::string key = DrivePathKey(entry.drive_path);
    // The new folder's table goes into the model and is touched, so its cluster is written with
    // the batch.
    model_.folders.emplace(key, DirectoryTable::Made(record(), cluster, parent_cluster, now));
    Touch(key);
    return {};
}

std::expected<bool, std::string> UpdateStep::SameContents(const FolderEntry& there,
                                                                   const DriveEntry& entry) {
    // An empty file matches only an entry with no cluster.
    if (entry.size == 0) return there.first_cluster == 0;
    auto chain = model_.table.Chain(there.first_cluster);
    if (!chain) return false;  // a broken file is written anew
    const std::uint64_t cluster_bytes = record().cluster_bytes;
    // A chain too short to hold the source's size cannot match.
    if (chain->size() * cluster_bytes < entry.size) return false;
    std::uint64_t position = 0;
    bool same = true;
    std::vector<std::uint8_t> held;
    // Each source piece is compared with the volume at the same position. Position 5000 with
    // 4096-byte clusters is cluster index 1 at byte 904, with at most 3192 bytes read there. After
    // a mismatch, no more device reads happen, while the source is still streamed to its end.
    const auto compare = [&](std::span<const std::uint8_t> piece) -> std::expected<void, std::string> {
        while (same && !piece.empty()) {
            const auto index = static_cast<std::size_t>(position / cluster_bytes);
            const std::uint64_t within = position % cluster_bytes;
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>(cluster_bytes - within, piece.size()));
            held.resize(n);
            if (auto read = device_.ReadAt(offset_ + ClusterAt((*chain)[index]) + within, held); !read) {
                return read;
            }
            same = std::equal(held.begin(), held.end(), piece.begin());
            piece = piece.subspan(n);
            position += n;
        }
        return {};
    };
    if (auto read = (*read_)(part_->SourceOf(entry), entry.size, compare); !read) {
        return std::unexpected(read.error());
    }
    return same;
}

std::expected<void, std::string> UpdateStep::AddFile(const DriveEntry& entry) {
    const std::string parent_path = DriveFolder(entry.drive_path);
    auto parent = Folder(parent_path);
    if (!parent) return std::unexpected(parent.error());
    // The plan learns each file's time; the writing takes it from there.
    FatTime time;
    // Without an output this is the plan pass: it takes the walk's time when one was recorded and
    // otherwise inspects the source.
    if (out_ == nullptr && (entry.modified_seconds != 0 || entry.modified_nanoseconds != 0)) {
        // The walk's one stat gave the time; reading the file checks the size.
        time = ToFatTime(static_cast<std::time_t>(entry.modified_seconds),
                         static_cast<long>(entry.modified_nanoseconds));
        times_->push_back(time);
    } else if (out_ == nullptr) {
        const std::filesystem::path source = part_->SourceOf(entry);
        const auto facts = inspect_(source);
        if (!facts) return std::unexpected(facts.error());
        // A source whose size differs from the walk's is refused.
        if (facts->size != entry.size) {
            return std::unexpected(
                FormatText(Tr(texts::kFatSourceChanged), {{"path", source.string()},
                                                          {"planned", std::to_string(entry.size)},
                                                          {"now", std::to_string(facts->size)}}));
        }
        time = ToFatTime(static_cast<std::time_t>(facts->seconds), facts->nanoseconds);
        times_->push_back(time);
    } else {
        // The write pass takes times in the order the plan pushed them, so its AddFile calls must
        // match the plan's one for one.
        time = (*times_)[next_time_++];
    }
    // A FAT entry holds the size in 32 bits.
    if (entry.size > 0xFFFFFFFFu) {
        return std::unexpected(FormatText(Tr(texts::kFatFileTooLarge),
                                          {{"path", entry.drive_path}, {"size", FormatBytes(entry.size)}}));
    }
    const FolderEntry* there = (*parent)->Find(NameOf(entry.drive_path));
    // A file the volume holds as the source has it, as an earlier or
    // stopped run left it, is not written again: that is what lets a full
    // stick take the same tree, and a stopped run be completed. Only the
    // plan compares; the writing goes by what it found.
    const bool same_size_and_time = there != nullptr && !there->folder() &&
                                    there->size == entry.size && there->modified.date == time.date &&
                                    there->modified.time == time.time;
    const std::string key = same_size_and_time ? DrivePathKey(entry.drive_path) : std::string{};
    // Only the plan reads contents; the write pass goes by the unchanged set the plan filled.
    if (out_ == nullptr && same_size_and_time) {
        auto same = SameContents(*there, entry);
        if (!same) return std::unexpected(same.error());
        if (*same) model_.unchanged.insert(key);
    }
    // A kept file takes no clusters and only advances the progress counts.
    if (same_size_and_time && model_.unchanged.contains(key)) {
        if (progress_ != nullptr && *progress_) {
            bytes_done_ += entry.size;
            (*progress_)(bytes_done_, ++files_done_);
        }
        return {};
    }
    const std::uint32_t cluster_bytes = record().cluster_bytes;
    // Cluster count rounded up: 10000 bytes at 4096 gives 3; an empty file gets none and a first
    // cluster of 0.
    std::vector<std::uint32_t> clusters = Allocate((entry.size + cluster_bytes - 1) / cluster_bytes);
    Chain(clusters);
    const std::uint32_t first = clusters.empty() ? 0 : clusters.front();
    const auto size = static_cast<std::uint32_t>(entry.size);
    files_.push_back({entry.source_tail, entry.size, std::move(clusters)});

    const std::string parent_key = DrivePathKey(parent_path);
    if (there != nullptr) {
        if (there->folder()) {
            return std::unexpected(FormatText(Tr(texts::kFatNotFile), {{"path", entry.drive_path}}));
        }
        // An entry with first cluster 0 has no old chain to free.
        if (there->first_cluster != 0) {
            auto old = model_.table.Chain(there->first_cluster);
            if (!old) {
                return std::unexpected(FormatText(Tr(texts::kFatFileBroken),
                                                  {{"file", entry.drive_path}, {"reason", old.error()}}));
            }
            // The old chain is freed only when the batch is cut, after the switched entry points
            // at the new data.
            old_clusters_.insert(old_clusters_.end(), old->begin(), old->end());
        }
        (*parent)->Switch(*there, first, size, time);
        Touch(parent_key);
        return {};
    }
    FatDirEntry made;
    made.attributes = kAttrArchive;
    made.first_cluster = first;
    made.size = size;
    made.time = time;
    return Append(**parent, parent_key, std::string(entry.drive_path), made);
}

void UpdateStep::GrowFolders() {
    // A folder whose entries now need more clusters grows from the tail of its chain.
    for (const std::string& key : touched_) {
        DirectoryTable& folder = model_.folders.at(key);
        const std::uint32_t missing = folder.MissingClusters();
        if (missing == 0) continue;
        const std::uint32_t tail = folder.chain().back();
        const std::vector<std::uint32_t> added = Allocate(missing);
        Chain(added);
        // A folder that is wholly new is linked at once; a folder already on the volume gets a
        // recorded link, made only after the new clusters and entries are in place.
        if (folder.first_new() == 0) {
            SetReal(tail, added.front());  // the folder is new: no one sees it yet
        } else {
            links_.emplace_back(tail, added.front());
        }
        folder.AddClusters(added);
    }
}

std::expected<void, std::string> UpdateStep::Apply(const DriveLayout& part,
                                                        std::size_t index) {
    part_ = &part;
    // Each part has its own list of times, found by index.
    if (model_.times.size() <= index) model_.times.resize(index + 1);
    times_ = &model_.times[index];
    next_time_ = 0;
    // Every folder's new names are gathered before any is added, so ChooseShortName sees them all
    // at once; files without a source are left out.
    for (const DriveEntry& entry : part.entries) {
        if (entry.source_tail.empty() && !entry.folder) continue;
        const std::string_view name = entry.drive_path.substr(entry.drive_path.rfind('/') + 1);
        children_[DrivePathKey(DriveFolder(entry.drive_path))].push_back(name);
    }
    const std::uint64_t cluster_bytes = record().cluster_bytes;
    for (const DriveEntry& entry : part.entries) {
        if (entry.drive_path == "/" || entry.drive_path.empty()) continue;
        if (entry.folder) {
            if (auto added = AddFolder(entry); !added) return added;
            continue;
        }
        if (entry.source_tail.empty()) continue;  // the tools' own
        // Not room enough beside what this batch replaces: the batch goes
        // first, and gives its old clusters back.
        const std::uint64_t needed = (entry.size + cluster_bytes - 1) / cluster_bytes + 1;
        // A cut only helps when old clusters are waiting to be given back; otherwise the file goes
        // on and may run into the shortfall.
        if (needed > model_.free && !old_clusters_.empty()) {
            if (auto cut = Cut(); !cut) return cut;
        }
        if (auto added = AddFile(entry); !added) return added;
    }
    // The last batch is always closed, even when it is empty.
    return Cut();
}

std::expected<void, std::string> UpdateStep::Cut() {
    // Folders grow first, so their new clusters belong to the batch that is settled or written.
    GrowFolders();
    if (out_ == nullptr) {
        Settle();
    } else if (auto written = Write(*out_); !written) {
        return written;
    }
    // Once a batch is settled or written, each touched folder records its state as being on the
    // volume.
    for (const std::string& key : touched_) model_.folders.at(key).Written();
    files_.clear();
    links_.clear();
    old_clusters_.clear();
    touched_.clear();
    touched_keys_.clear();
    return {};
}

void UpdateStep::Settle() {
    // Without an output, the model gets what the writer would put on the volume: the folder links,
    // then the old chains freed, with each folder's pending changes taken and dropped.
    for (const auto& [from, to] : links_) SetReal(from, to);
    ReleaseOld();
    for (const std::string& key : touched_) model_.folders.at(key).TakeChanges();
}

void UpdateStep::ReleaseOld() {
    // Freed clusters count as released and free, so later batches and parts can take them.
    for (const std::uint32_t cluster : old_clusters_) SetReal(cluster, 0);
    model_.released += old_clusters_.size();
    model_.free += old_clusters_.size();
}

}  // namespace brinlo::fat
