/*
 * Keeps one folder's entries in memory as raw fixed-size slots, either as the fixed root or as the
 * bytes of a cluster chain. It lets the engine look names up, add entries and rewrite an entry's
 * cluster, size and time. Building a table indexes every entry in an open-addressed hash over its
 * long and short name keys, and collects deleted slots into free runs cut at cluster edges. Append
 * reuses a free run or grows the end, while Switch edits a slot in place. Both record changed slot
 * ranges that TakeChanges hands back merged, and MissingClusters and Bytes tell the writer how
 * many clusters to add and what bytes to write.
 */
#include "fat/update/directory_table.h"

#include <algorithm>

#include "core/fat_names.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/constants.h"
#include "fat/format/entry_names.h"

namespace brinlo::fat {

DirectoryTable::DirectoryTable(std::vector<std::uint8_t> raw, std::uint32_t cluster_bytes,
                               std::size_t fixed_slots, bool fat32)
    : raw_(std::move(raw)),
      cluster_bytes_(cluster_bytes),
      fixed_slots_(fixed_slots),
      fat32_(fat32) {
    // Index runs at construction, so lookups, free runs and end_slot_ match raw_ from the start.
    Index();
}

std::expected<DirectoryTable, std::string> DirectoryTable::ReadRoot(const BlockDevice& device,
                                                                    std::uint64_t offset,
                                                                    const AllocationTable& table) {
    const FatBootRecord& record = table.record();
    // The root is read whole: root_entries slots from root_start.
    std::vector<std::uint8_t> raw(std::size_t{record.root_entries} * kDirEntryBytes);
    if (auto read = device.ReadAt(offset + record.root_start, raw); !read) {
        return std::unexpected(read.error());
    }
    return DirectoryTable(std::move(raw), record.cluster_bytes, record.root_entries, false);
}

std::expected<DirectoryTable, std::string> DirectoryTable::ReadChain(const BlockDevice& device,
                                                                     std::uint64_t offset,
                                                                     const AllocationTable& table,
                                                                     std::uint32_t first_cluster,
                                                                     const std::string& path) {
    const FatBootRecord& record = table.record();
    const auto broken = [&](const std::string& reason) {
        return std::unexpected(
            FormatText(Tr(texts::kFatFolderBroken), {{"folder", path}, {"reason", reason}}));
    };
    // Cluster 0 starts no chain, so a folder that points there is refused as broken.
    if (first_cluster == 0) return broken(std::string(Tr(texts::kFatFolderNoCluster)));
    auto chain = table.Chain(first_cluster);
    if (!chain) return broken(chain.error());
    std::vector<std::uint32_t> clusters;
    for (const ClusterRun& run : *chain) {
        // As the reader counts: the clusters 65,536 entries take, rounded up.
        const std::uint64_t most_clusters =
            (kMaxFolderEntries * kDirEntryBytes + record.cluster_bytes - 1) / record.cluster_bytes;
        // Checked run by run before the cluster list grows, so an overlong chain is refused before
        // its memory is taken.
        if (clusters.size() + run.count > most_clusters) {
            return broken(std::string(Tr(texts::kFatFolderTooBig)));
        }
        for (std::uint32_t i = 0; i < run.count; ++i) clusters.push_back(run.first + i);
    }
    std::vector<std::uint8_t> raw(clusters.size() * std::size_t{record.cluster_bytes});
    std::size_t at = 0;
    for (const ClusterRun& run : *chain) {
        // Clusters that follow each other are read in one go.
        const std::uint64_t from = record.ClusterOffset(run.first);
        const std::span<std::uint8_t> out(raw.data() + at,
                                          std::size_t{run.count} * record.cluster_bytes);
        if (auto read = device.ReadAt(offset + from, out); !read)
            return std::unexpected(read.error());
        at += out.size();
    }
    DirectoryTable folder(std::move(raw), record.cluster_bytes, 0, record.type == FatType::kFat32);
    folder.chain_ = std::move(clusters);
    // Every cluster read here already exists. Clusters the chain gains later have indices from
    // first_new_ on, which is what EndFor relies on.
    folder.first_new_ = folder.chain_.size();
    return folder;
}

DirectoryTable DirectoryTable::Made(const FatBootRecord& record, std::uint32_t cluster,
                                    std::uint32_t parent, FatTime time) {
    std::vector<std::uint8_t> raw;
    // A folder made by this run starts with its dot entries. Its only cluster counts as new
    // (first_new_ 0), and all of its slots are marked changed.
    AppendDots(raw, cluster, parent, time);
    DirectoryTable folder(std::move(raw), record.cluster_bytes, 0, record.type == FatType::kFat32);
    folder.chain_ = {cluster};
    folder.first_new_ = 0;
    folder.Mark(0, folder.end_slot_);
    return folder;
}

namespace {

std::uint32_t KeyHash(std::string_view key) {
    const std::uint64_t hash = std::hash<std::string_view>{}(key);
    // Folds the hash to 32 bits by xoring its two halves.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

// Everything up to the first free-for-ever slot (a zero first byte).
void DirectoryTable::Index() {
    end_slot_ = ForEachSlotEntry(raw_, [&](const SlotEntry& found, DirEntryBytes) {
        Remember({.first = static_cast<std::uint32_t>(found.first_slot),
                  .last = static_cast<std::uint32_t>(found.slot)},
                 found.name, found.short_name);
    });
    // Bytes past end_slot_ are dropped here; Bytes pads them back with zeros.
    raw_.resize(end_slot_ * kDirEntryBytes);
    for (std::size_t slot = 0; slot < end_slot_; ++slot) {
        // Deleted slots before the end become free one at a time, and AddFree joins neighbouring
        // slots into runs.
        if (SlotAt(slot)[0] == kDeletedEntry) AddFree(slot, slot + 1);
    }
}

// The fixed root is one stretch; a folder in clusters is cut at each, so
// that no entry put in a run crosses into the next cluster.
void DirectoryTable::AddFree(std::size_t first, std::size_t last) {
    const std::size_t per_cluster = fixed() ? fixed_slots_ : cluster_bytes_ / kDirEntryBytes;
    free_slots_ += last - first;
    for (std::size_t slot = first; slot < last;) {
        // Each piece ends at the next cluster edge. For example, with 16 slots a cluster, slots 14
        // to 20 become the runs 14–16 and 16–20.
        const std::size_t end = std::min(last, (slot / per_cluster + 1) * per_cluster);
        // A piece joins the previous run only when that run ends right here and this slot does not
        // start a cluster, so no run crosses an edge.
        if (!free_runs_.empty() && free_runs_.back().first + free_runs_.back().count == slot &&
            slot % per_cluster != 0) {
            free_runs_.back().count += end - slot;
        } else {
            free_runs_.push_back({.first = slot, .count = end - slot});
        }
        slot = end;
    }
}

std::optional<std::size_t> DirectoryTable::TakeFree(std::size_t slots) {
    // The search for each size resumes where the last search for that size stopped. Sizes past the
    // end of fit_from_ share its last place.
    std::size_t& from = fit_from_[std::min(slots, fit_from_.size() - 1)];
    for (; from < free_runs_.size(); ++from) {
        FreeRun& run = free_runs_[from];
        if (run.count < slots) continue;
        const std::size_t first = run.first;
        // Slots are taken from the front of the run, and the rest of the run stays free.
        run.first += slots;
        run.count -= slots;
        free_slots_ -= slots;
        return first;
    }
    return std::nullopt;
}

std::size_t DirectoryTable::EndFor(std::size_t slots) {
    if (fixed()) return end_slot_;
    const std::size_t per_cluster = cluster_bytes_ / kDirEntryBytes;
    const std::size_t first = end_slot_;
    if (slots > per_cluster) {
        // A name too long for one cluster of 512 bytes has to cross: only
        // in clusters this run adds, written whole before they are linked,
        // so that the link makes all of it appear at once.
        return std::max(first, first_new_ * per_cluster);
    }
    // Otherwise the entry goes at the end if it fits in the current cluster, else at the start of
    // the next. For example, with 16 slots a cluster, an end of 14 and 3 slots put it at 16.
    if (first / per_cluster == (first + slots - 1) / per_cluster) return first;
    return (first / per_cluster + 1) * per_cluster;
}

void DirectoryTable::Remember(Slots slots, const std::string& name, const std::string& short_name) {
    entries_.push_back(slots);
    // Index values are entry numbers plus one, so 0 marks an empty place.
    const auto entry = static_cast<std::uint32_t>(entries_.size());
    const std::string key = FatCompareKey(name);
    const std::string short_key = FatCompareKey(short_name);
    // The index grows before its load passes half, counting the two keys about to go in, so
    // probing always meets an empty place. Sizes stay powers of two (8, 16, 32 and so on), as the
    // mask in Place requires.
    if ((keys_ + 2) * 2 > index_.size()) {
        // Twice the room; the places follow from the hashes kept.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> old(
            std::max<std::size_t>(8, index_.size() * 2));
        old.swap(index_);
        for (const auto& [hash, held] : old) {
            if (held != 0) Place(hash, held);
        }
    }
    Place(KeyHash(key), entry);
    ++keys_;
    // A short name with the same key as the long name is indexed only once.
    if (short_key != key) {
        Place(KeyHash(short_key), entry);
        ++keys_;
    }
}

void DirectoryTable::Place(std::uint32_t hash, std::uint32_t entry) {
    const std::size_t mask = index_.size() - 1;
    std::size_t at = hash & mask;
    while (index_[at].second != 0) at = (at + 1) & mask;
    index_[at] = {hash, entry};
}

std::string DirectoryTable::ShortTextAt(std::uint32_t slot) const {
    return ShortNameText(SlotAt(slot));
}

std::string DirectoryTable::NameOf(const Slots& slots) const {
    // An entry of one slot has only its short name.
    if (slots.first == slots.last) return ShortTextAt(slots.last);
    LongNameParts long_name;
    for (std::uint32_t slot = slots.first; slot < slots.last; ++slot) long_name.Add(SlotAt(slot));
    // The long-name parts are checked against the short name's checksum. Parts that do not match
    // fall back to the short name.
    return long_name.Take(ShortNameChecksum(SlotAt(slots.last).first<kEntryNameBytes>()))
        .value_or(ShortTextAt(slots.last));
}

FolderEntry DirectoryTable::EntryAt(std::uint32_t slot) const {
    return {ReadEntryFields(SlotAt(slot), fat32_), slot};
}

std::optional<FolderEntry> DirectoryTable::Find(std::string_view name) const {
    if (index_.empty()) return std::nullopt;
    const std::string key = FatCompareKey(name);
    const std::uint32_t hash = KeyHash(key);
    const std::size_t mask = index_.size() - 1;
    // Probing stops at the first empty place. A hash match is confirmed by recomputing the name
    // keys from the slots, so colliding hashes are never taken as matches.
    for (std::size_t at = hash & mask; index_[at].second != 0; at = (at + 1) & mask) {
        if (index_[at].first != hash) continue;
        const Slots& slots = entries_[index_[at].second - 1];
        if (FatCompareKey(NameOf(slots)) == key || FatCompareKey(ShortTextAt(slots.last)) == key) {
            return EntryAt(slots.last);
        }
    }
    return std::nullopt;
}

std::vector<ShortName> DirectoryTable::TakenShortNames() const {
    std::vector<ShortName> taken;
    for (std::size_t slot = 0; slot < end_slot_; ++slot) {
        const DirEntryBytes entry = SlotAt(slot);
        // Deleted slots and long-name records are skipped, leaving the short names of live
        // entries.
        if (entry[0] == kDeletedEntry || IsLongNameRecord(entry)) continue;
        ShortName name;
        std::copy_n(entry.begin() + kEntryName, name.size(), name.begin());
        taken.push_back(name);
    }
    for (const Slots& slots : entries_) {
        if (slots.first == slots.last) continue;  // its short name is there already
        // Long names that already read as plain short names once upper-cased are added to the list
        // as well.
        std::string upper = NameOf(slots);
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        if (const auto plain = PlainShortName(upper)) taken.push_back(*plain);
    }
    return taken;
}

bool DirectoryTable::Append(const FatDirEntry& entry) {
    const std::size_t slots = EntrySlots(entry.long_name.size());
    std::size_t first = 0;
    // A free run that fits is used first; only when none does does the folder grow.
    if (const std::optional<std::size_t> reused = TakeFree(slots)) {
        first = *reused;
        Mark(first, first + slots);
    } else {
        first = EndFor(slots);
        // The fixed root ends where it ends; a folder in clusters at 65536.
        const std::size_t limit = fixed() ? fixed_slots_ : kMaxFolderEntries;
        if (first + slots > limit) return false;
        // Skipped slots are deleted ones, not the end of the folder.
        raw_.resize(first * kDirEntryBytes, 0);
        if (first > end_slot_) {
            for (std::size_t slot = end_slot_; slot < first; ++slot) {
                raw_[slot * kDirEntryBytes] = kDeletedEntry;
            }
            AddFree(end_slot_, first);
        }
        // The slot after them ends the folder for readers.
        Mark(end_slot_, first + slots + 1);
        end_slot_ = first + slots;
    }
    std::vector<std::uint8_t> bytes;
    AppendEntry(bytes, entry);
    // Makes sure raw_ reaches the entry's last slot before the bytes are copied in.
    raw_.resize(std::max(raw_.size(), end_slot_ * kDirEntryBytes), 0);
    std::copy(bytes.begin(), bytes.end(),
              raw_.begin() + static_cast<std::ptrdiff_t>(first * kDirEntryBytes));
    const auto last = static_cast<std::uint32_t>(first + slots - 1);
    // The short name is read back from the slots just written, so the index holds what the slots
    // hold.
    const std::string short_name = ShortTextAt(last);
    Remember({.first = static_cast<std::uint32_t>(first), .last = last},
             entry.long_name.empty() ? short_name : Utf16ToUtf8(entry.long_name), short_name);
    return true;
}

void DirectoryTable::Switch(const FolderEntry& entry, std::uint32_t first_cluster,
                            std::uint32_t size, FatTime time) {
    // FAT12/16 clusters fit in the low half: the high one is 0 there.
    PutEntryContents(std::span<std::uint8_t, kDirEntryBytes>(
                         raw_.data() + entry.slot * kDirEntryBytes, kDirEntryBytes),
                     first_cluster, size, time);
    // Only the switched slot is marked changed.
    Mark(entry.slot, entry.slot + 1);
}

std::uint32_t DirectoryTable::MissingClusters() const {
    if (fixed()) return 0;
    // One slot more than used, where there is room, so the folder ends with
    // a zero slot as readers expect; a full last cluster ends it too.
    const std::uint64_t bytes = std::uint64_t{end_slot_} * kDirEntryBytes;
    // For example, with 16 slots a cluster, 16 used slots need 1 cluster and 17 need 2. An empty
    // folder still needs 1.
    const std::uint64_t needed =
        std::max<std::uint64_t>(1, (bytes + cluster_bytes_ - 1) / cluster_bytes_);
    // A chain already as long as needed, or longer, asks for 0.
    return needed > chain_.size() ? static_cast<std::uint32_t>(needed - chain_.size()) : 0;
}

std::vector<std::uint8_t> DirectoryTable::Bytes() const {
    std::vector<std::uint8_t> bytes(raw_);
    const std::size_t size =
        fixed() ? fixed_slots_ * kDirEntryBytes : chain_.size() * std::size_t{cluster_bytes_};
    // Padded with zeros to the whole fixed root, or to every cluster of the chain, whichever is
    // larger than raw_.
    bytes.resize(std::max(size, bytes.size()), 0);
    return bytes;
}

void DirectoryTable::Mark(std::size_t first, std::size_t last) {
    changed_.emplace_back(first, last);
}

std::vector<std::pair<std::size_t, std::size_t>> DirectoryTable::TakeChanges() {
    std::sort(changed_.begin(), changed_.end());
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    for (const auto& range : changed_) {
        // Ranges that overlap or touch are merged. For example, (0,3), (3,5) and (8,9) become
        // (0,5) and (8,9).
        if (!merged.empty() && range.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    // The list is emptied, so each change is handed out only once.
    changed_.clear();
    return merged;
}

}  // namespace brinlo::fat
