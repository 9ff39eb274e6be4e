// The FAT of an existing volume, held in memory to plan against and
// written back sector by sector: only what changed, to every copy that is
// kept, one copy after the other.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "fat/block_device.h"
#include "fat/fat_boot_sector.h"

namespace brinlo::fat {

class AllocationTable {
public:
    // `offset` is where the volume starts on `device`.
    static std::expected<AllocationTable, std::string> Read(const BlockDevice& device,
                                                            std::uint64_t offset,
                                                            const FatBootRecord& record);

    std::uint32_t Get(std::uint32_t cluster) const;
    void Set(std::uint32_t cluster, std::uint32_t value);
    // The value that ends a chain, as this FAT type writes it.
    std::uint32_t EndMark() const;
    bool IsEnd(std::uint32_t value) const;
    bool IsData(std::uint32_t cluster) const {
        return cluster >= 2 && cluster < record_.clusters + 2;
    }

    // The clusters of the chain from `first`, checked: no loop, no free or
    // bad cluster, nothing outside the volume.
    std::expected<std::vector<std::uint32_t>, std::string> Chain(std::uint32_t first) const;
    std::uint32_t FreeCount() const;

    // Writes the changed sectors to every copy; the reason on failure.
    std::expected<void, std::string> Flush(BlockDevice& device, std::uint64_t offset);
    bool dirty() const { return dirty_count_ != 0; }

    const FatBootRecord& record() const { return record_; }

private:
    explicit AllocationTable(const FatBootRecord& record) : record_(record) {}

    FatBootRecord record_;
    std::vector<std::uint8_t> bytes_;
    void MarkDirty(std::size_t sector);

    // One flag per sector of the FAT, counted from its start: a set of
    // them cost a node per change.
    std::vector<bool> dirty_;
    std::size_t dirty_count_ = 0;
};

}  // namespace brinlo::fat
