// One folder of an existing volume as raw 32-byte slots, to add entries to
// and switch entries in, and to say which bytes changed where: its place
// on the volume is the root region (FAT12/16) or its cluster chain. New
// entries take the slots of deleted ones first, and an entry's slots never
// cross from one cluster on the volume into the next, so no stop can leave
// half of one: a name that needs more than a cluster goes into new ones.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fat/block_device.h"
#include "fat/format/directory_entries.h"
#include "fat/format/entry_fields.h"
#include "fat/format/short_names.h"
#include "fat/update/allocation_table.h"

namespace brinlo::fat {

// An entry as its short slot holds it.
struct FolderEntry : EntryFields {
    std::size_t slot = 0;  // of the short entry
};

class DirectoryTable {
public:
    // The fixed root of FAT12/16.
    static std::expected<DirectoryTable, std::string> ReadRoot(const BlockDevice& device,
                                                               std::uint64_t offset,
                                                               const AllocationTable& table);
    // A folder in clusters, the FAT32 root among them.
    static std::expected<DirectoryTable, std::string> ReadChain(const BlockDevice& device,
                                                                std::uint64_t offset,
                                                                const AllocationTable& table,
                                                                std::uint32_t first_cluster,
                                                                const std::string& path);
    // A folder this run makes, in `cluster`; `parent` is 0 for the root.
    static DirectoryTable Made(const FatBootRecord& record, std::uint32_t cluster,
                               std::uint32_t parent, FatTime time);

    // The entry of that name, as FAT matches names.
    std::optional<FolderEntry> Find(std::string_view name) const;
    // Short names in use and long names that read as short ones, which a
    // new alias must not take.
    std::vector<ShortName> TakenShortNames() const;

    // The entry's slots where deleted ones leave room for them, else after
    // the last one in use; false when the folder has no room for them.
    bool Append(const FatDirEntry& entry);
    // Points an existing entry at new contents.
    void Switch(const FolderEntry& entry, std::uint32_t first_cluster, std::uint32_t size,
                FatTime time);

    // Clusters the folder needs beyond those it has, once entries were added.
    std::uint32_t MissingClusters() const;
    void AddClusters(std::span<const ClusterRun> runs) {
        for (const ClusterRun& run : runs) {
            for (std::uint32_t i = 0; i < run.count; ++i) chain_.push_back(run.first + i);
        }
    }
    // The slots the folder's entries take, with `more` for one to come.
    std::size_t SlotsNeeded(std::size_t more) const { return end_slot_ - free_slots_ + more; }
    bool fixed() const { return fixed_slots_ != 0; }

    // The folder's clusters; those from `first_new` on were added by this run.
    const std::vector<std::uint32_t>& chain() const { return chain_; }
    std::size_t first_new() const { return first_new_; }
    // What was written is on the volume now, and seen: later additions go
    // in the safe order of a folder that was there before.
    void Written() { first_new_ = chain_.size(); }
    // Bytes of the folder, padded to its clusters (or the fixed root).
    std::vector<std::uint8_t> Bytes() const;
    // The folder was there before this batch: its new clusters are written
    // whole before they are linked, its slots on the volume in place.
    bool seen() const { return fixed() || first_new_ != 0; }
    // The changed stretches of slots, as [first, last) slot ranges, and a
    // fresh start for the next step.
    std::vector<std::pair<std::size_t, std::size_t>> TakeChanges();
    const std::vector<std::uint8_t>& raw() const { return raw_; }

private:
    // An entry's slots: its long-name records from `first`, its short one at `last`.
    struct Slots {
        std::uint32_t first;
        std::uint32_t last;
    };

    DirectoryTable(std::vector<std::uint8_t> raw, std::uint32_t cluster_bytes,
                   std::size_t fixed_slots, bool fat32);
    // A run of deleted slots, within one cluster.
    struct FreeRun {
        std::size_t first;
        std::size_t count;
    };

    void Index();
    // Slots [first, last), deleted, as runs that take new entries.
    void AddFree(std::size_t first, std::size_t last);
    // The first of `slots` deleted slots in a row, now taken.
    std::optional<std::size_t> TakeFree(std::size_t slots);
    // Where `slots` go after the last slot in use: at the next cluster when
    // they would cross into it, the slots skipped marked deleted; past the
    // clusters on the volume when they cannot help crossing.
    std::size_t EndFor(std::size_t slots);
    void Mark(std::size_t first, std::size_t last);
    DirEntryBytes SlotAt(std::size_t slot) const {
        return DirEntryBytes(raw_.data() + slot * kDirEntryBytes, kDirEntryBytes);
    }
    FolderEntry EntryAt(std::uint32_t slot) const;
    // The long name, else the 8.3 name.
    std::string NameOf(const Slots& slots) const;
    std::string ShortTextAt(std::uint32_t slot) const;
    void Remember(Slots slots, const std::string& name, const std::string& short_name);
    void Place(std::uint32_t hash, std::uint32_t entry);

    std::vector<std::uint8_t> raw_;  // the slots in use, then what was added
    std::uint32_t cluster_bytes_;
    std::size_t fixed_slots_;  // the FAT12/16 root's; 0 for a folder in clusters
    bool fat32_;
    std::vector<std::uint32_t> chain_;
    std::size_t first_new_ = 0;
    std::size_t end_slot_ = 0;
    std::vector<FreeRun> free_runs_;  // in slot order
    std::size_t free_slots_ = 0;
    // For each count of slots, the first run that may hold them: runs only
    // shrink, so what was too small once stays so.
    std::array<std::size_t, 32> fit_from_{};
    // Names are not held as strings: an entry is its slots, found through
    // the hashes of its names' keys and told apart by decoding them. The
    // index is open-addressed, (hash, entry + 1), 0 where it is empty.
    std::vector<Slots> entries_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> index_;
    std::size_t keys_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> changed_;
};

}  // namespace brinlo::fat
