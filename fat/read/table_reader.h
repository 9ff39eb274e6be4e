// A FAT read from its volume a window at a time, so that memory does not
// grow with the volume: chains are followed through the window at hand,
// and the system keeps what was read in its cache.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "fat/block_device.h"
#include "fat/format/boot_sector.h"

namespace brinlo::fat {

// Clusters that follow one another.
struct ClusterRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct ClusterChain {
    std::vector<ClusterRun> runs;  // only as many clusters as were asked for
    std::uint64_t length = 0;      // clusters in the whole chain
};

class FatTableReader {
public:
    // `offset` is where the volume starts on `device`, which must outlive
    // the reader.
    FatTableReader(const BlockDevice& device, std::uint64_t offset, const FatBootRecord& record)
        : device_(&device), offset_(offset), record_(record) {}

    // The chain from `first`, checked whole: no loop, no free or bad
    // cluster, nothing outside the volume. Runs for its first `keep`.
    std::expected<ClusterChain, std::string> Follow(
        std::uint32_t first, std::uint64_t keep = std::numeric_limits<std::uint64_t>::max()) const;
    // Every data cluster's entry in order, and the table's bytes as they
    // are read, piece by piece.
    using EntrySeen = std::function<void(std::uint32_t cluster, std::uint32_t value)>;
    using PieceSeen = std::function<void(std::uint64_t from, std::span<const std::uint8_t> bytes)>;
    std::expected<void, std::string> Scan(const EntrySeen& entry,
                                          const PieceSeen& piece = {}) const;
    // What `cluster`'s entry holds: the next cluster, an end, free or bad.
    std::expected<std::uint32_t, std::string> Next(std::uint32_t cluster) const;
    // The free clusters, counted through the whole table.
    std::expected<std::uint32_t, std::string> CountFree() const;
    // The volume was written: what was read may be stale.
    void Forget() const { window_.clear(); }

    // Where `cluster`'s entry lies in the table, and where it ends.
    std::uint64_t EntryAt(std::uint32_t cluster) const;
    std::uint64_t EntryEnd(std::uint32_t cluster) const;
    // The table's bytes at `from`, a window of them (FAT12's whole table).
    std::expected<void, std::string> ReadWindow(std::uint64_t from,
                                                std::vector<std::uint8_t>& into) const;

private:
    const BlockDevice* device_;
    std::uint64_t offset_;
    FatBootRecord record_;
    mutable std::vector<std::uint8_t> window_;
    mutable std::uint64_t window_start_ = 0;
};

}  // namespace brinlo::fat
