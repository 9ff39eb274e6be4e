// The FAT of an existing volume as the engine plans and writes against it:
// which clusters are free, one bit each, and the changes still to be
// written. Chains are read from the volume when they are asked for, so
// memory follows what changes and not the size of the volume. Changes go
// out read-modify-write, to every copy that is kept, one copy whole
// before the next.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "fat/block_device.h"
#include "fat/format/boot_sector.h"
#include "fat/format/table_entries.h"
#include "fat/read/table_reader.h"

namespace brinlo::fat {

class AllocationTable {
public:
    // `offset` is where the volume starts on `device`, which must outlive
    // the table: chains are read from it later.
    static std::expected<AllocationTable, std::string> Read(const BlockDevice& device,
                                                            std::uint64_t offset,
                                                            const FatBootRecord& record);

    bool IsFree(std::uint32_t cluster) const { return free_[cluster]; }
    void Take(std::uint32_t cluster);
    void Give(std::uint32_t cluster);
    std::uint32_t FreeCount() const { return free_count_; }
    // The value that ends a chain, as this FAT type writes it.
    std::uint32_t EndMark() const { return EndOfChainMark(record_.type); }

    // To be written at the next Flush: `run` chained cluster to cluster,
    // its last one pointing at `last_value`; or `run` free again.
    void Link(ClusterRun run, std::uint32_t last_value) {
        pending_.push_back({.run = run, .last_value = last_value, .clear = false});
    }
    void Clear(ClusterRun run) { pending_.push_back({.run = run, .last_value = 0, .clear = true}); }
    // What is pending forgotten, unwritten: the plan makes the changes only
    // as the writing makes them.
    void DropPending() { pending_.clear(); }
    // Writes what is pending; the reason on failure.
    std::expected<void, std::string> Flush(BlockDevice& device, std::uint64_t offset);

    // The chain from `first` as the volume holds it, checked: no loop, no
    // free or bad cluster, nothing outside the volume.
    std::expected<std::vector<ClusterRun>, std::string> Chain(std::uint32_t first) const;

    const FatBootRecord& record() const { return record_; }
    // By cluster number, the entries in which a kept copy differs from the
    // FAT in use; empty when they all agree.
    const std::vector<bool>& disputed() const { return disputed_; }
    // Clusters taken in the FAT but reached by no entry (`reached`, by
    // cluster number), as a stopped run leaves them, counted free now and
    // freed at the next Flush; bad ones stay. How many there were.
    std::expected<std::uint32_t, std::string> GiveBackLost(const std::vector<bool>& reached);

private:
    struct Change {
        ClusterRun run;
        std::uint32_t last_value;
        bool clear;
    };

    AllocationTable(const BlockDevice& device, std::uint64_t offset, const FatBootRecord& record)
        : record_(record), reader_(device, offset, record) {}
    // Marks the clusters whose entries differ between the FAT in use and
    // a copy, in a piece of both read from `from`.
    void MarkDisputed(std::uint64_t from, std::span<const std::uint8_t> in_use,
                      std::span<const std::uint8_t> copy);
    bool IsData(std::uint32_t cluster) const {
        return cluster >= 2 && cluster < record_.clusters + 2;
    }

    FatBootRecord record_;
    FatTableReader reader_;
    std::vector<bool> free_;  // by cluster number
    std::uint32_t free_count_ = 0;
    std::vector<Change> pending_;
    // Sectors where a copy differs from the FAT in use, as a stop between
    // the copies' writes leaves them: brought in line at the next Flush.
    std::vector<std::uint64_t> stale_sectors_;
    std::vector<bool> disputed_;
};

}  // namespace brinlo::fat
