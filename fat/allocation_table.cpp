/*
 * Holds a FAT's used bytes in memory, reads them once from the copy in use and writes back only
 * the sectors that changed. Read loads the table and, when copies are mirrored, compares each
 * further copy sector by sector with it. Any sector that differs is marked, so the next Flush
 * rewrites it everywhere. Set encodes an entry for the FAT type and marks the one or two sectors
 * it touches, and Chain walks and checks a cluster chain through Get. Flush writes the dirty runs
 * to each kept copy in turn and then clears the flags, so changes reach the device only through a
 * Flush after Set.
 */
#include "fat/allocation_table.h"

#include <algorithm>

#include "core/little_endian.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_entries.h"
#include "fat/fat_texts.h"

namespace brinlo::fat {
namespace {

// Fills the {value} placeholder of a translated pattern with the decimal number, so the chain
// errors can name the cluster at fault.
std::string WithValue(std::string_view pattern, std::uint64_t value) {
    return FormatText(pattern, {{"value", std::to_string(value)}});
}

}  // namespace

std::expected<AllocationTable, std::string> AllocationTable::Read(const BlockDevice& device,
                                                                  std::uint64_t offset,
                                                                  const FatBootRecord& record) {
    AllocationTable table(record);
    // Only fat_bytes is loaded, as much as the clusters need; any slack sectors the FAT has beyond
    // that are neither read nor written.
    table.bytes_.resize(static_cast<std::size_t>(record.fat_bytes));
    // The FAT in use starts at fat_start inside the volume, which itself starts at offset on the
    // device; a failed read returns the device's reason unchanged.
    if (auto read = device.ReadAt(offset + record.fat_start, table.bytes_); !read) {
        return std::unexpected(read.error());
    }
    // A copy left behind by a stop between the copies' writes is brought in
    // line with the first at the next write.
    if (record.mirrored) {
        // With mirroring on, the parser leaves fat_start at copy 0, so the loop compares copies 1
        // onward against it and reuses one buffer for each.
        std::vector<std::uint8_t> copy(table.bytes_.size());
        for (std::uint32_t n = 1; n < record.fat_copies; ++n) {
            const std::uint64_t at = record.first_fat_start + n * record.fat_stride;
            // A copy that cannot be read is skipped rather than failing Read; its sectors are then
            // rewritten only where the first copy itself changes.
            if (!device.ReadAt(offset + at, copy)) continue;
            for (std::size_t from = 0; from < copy.size(); from += record.sector_bytes) {
                // The last sector may be partial because fat_bytes need not be a whole number of
                // sectors. For example, 1,030 bytes in 512-byte sectors compare as 512, 512 and 6.
                const std::size_t length = std::min<std::size_t>(record.sector_bytes, copy.size() - from);
                if (!std::equal(copy.begin() + static_cast<std::ptrdiff_t>(from),
                                copy.begin() + static_cast<std::ptrdiff_t>(from + length),
                                table.bytes_.begin() + static_cast<std::ptrdiff_t>(from))) {
                    // Only marked, not repaired here: nothing is written until Flush, which puts
                    // the first copy's bytes on every copy.
                    table.MarkDirty(from / record.sector_bytes);
                }
            }
        }
    }
    return table;
}

// Decodes through FatEntryValue, so FAT32 values come back without the reserved top four bits;
// nothing here checks that cluster lies inside the loaded bytes.
std::uint32_t AllocationTable::Get(std::uint32_t cluster) const {
    return FatEntryValue(record_.type, bytes_, cluster);
}

void AllocationTable::Set(std::uint32_t cluster, std::uint32_t value) {
    std::size_t at = 0;
    std::size_t length = 0;
    switch (record_.type) {
        case FatType::kFat12: {
            // FAT12 packs two 12-bit entries into three bytes, so entry n starts at byte n * 1.5
            // rounded down: cluster 5 starts at byte 7.
            at = cluster + cluster / 2;
            length = 2;
            std::uint32_t pair = Le16(bytes_, at);
            // An odd cluster owns the high 12 bits of the 16-bit pair, and the low nibble belongs
            // to its neighbour. An even one owns the low 12 bits, and the top nibble is kept. For
            // example, even cluster 4 at byte 6 with pair 0xA123 and value 0xFFF gives 0xAFFF.
            pair = (cluster & 1) != 0 ? (pair & 0x000F) | (value << 4) : (pair & 0xF000) | (value & 0xFFF);
            bytes_[at] = static_cast<std::uint8_t>(pair);
            bytes_[at + 1] = static_cast<std::uint8_t>(pair >> 8);
            break;
        }
        case FatType::kFat16:
            at = std::size_t{cluster} * 2;
            length = 2;
            bytes_[at] = static_cast<std::uint8_t>(value);
            bytes_[at + 1] = static_cast<std::uint8_t>(value >> 8);
            break;
        case FatType::kFat32: {
            at = std::size_t{cluster} * 4;
            length = 4;
            // The top four bits are reserved and kept as they are.
            const std::uint32_t kept = Le32(bytes_, at) & 0xF0000000u;
            const std::uint32_t stored = kept | (value & 0x0FFFFFFF);
            for (std::size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(stored >> (8 * i));
            break;
        }
    }
    // An entry can straddle a sector boundary, such as a FAT12 entry in bytes 511 and 512, so the
    // sectors of its first and last byte are both marked. Usually both are the same sector, and
    // the second mark changes nothing.
    MarkDirty(at / record_.sector_bytes);
    MarkDirty((at + length - 1) / record_.sector_bytes);
}

void AllocationTable::MarkDirty(std::size_t sector) {
    // On first use the flags are sized to one per sector of the loaded bytes plus one, which
    // covers a trailing partial sector; later marks find the vector already large enough.
    if (dirty_.size() <= sector) dirty_.resize(bytes_.size() / record_.sector_bytes + 1);
    if (!dirty_[sector]) {
        dirty_[sector] = true;
        // dirty_count_ counts distinct sectors, so dirty() is true exactly while some sector waits
        // for Flush.
        ++dirty_count_;
    }
}

// The highest end-of-chain value for each type, which is what a chain is closed with; IsEnd
// accepts anything from FirstEndOfChain up.
std::uint32_t AllocationTable::EndMark() const {
    switch (record_.type) {
        case FatType::kFat12:
            return 0xFFF;
        case FatType::kFat16:
            return 0xFFFF;
        case FatType::kFat32:
            return 0x0FFFFFFF;
    }
    // Reached only for a type value outside the enum.
    return 0x0FFFFFFF;
}

bool AllocationTable::IsEnd(std::uint32_t value) const {
    return value >= FirstEndOfChain(record_.type);
}

std::expected<std::vector<std::uint32_t>, std::string> AllocationTable::Chain(
    std::uint32_t first) const {
    std::vector<std::uint32_t> chain;
    std::uint32_t cluster = first;
    // The bad-cluster mark lies eight below the end mark: 0xFF7, 0xFFF7 or 0x0FFFFFF7.
    const std::uint32_t bad = EndMark() - 8;
    while (true) {
        // Checked before the entry is read, so the first cluster and every next value are kept
        // inside the data clusters before Get indexes the table.
        if (!IsData(cluster)) return std::unexpected(WithValue(Tr(texts::kFatChainOutside), cluster));
        // A chain longer than the volume's cluster count must visit some cluster twice; this
        // bounds the walk without tracking the clusters already visited.
        if (chain.size() > record_.clusters) return std::unexpected(std::string(Tr(texts::kFatChainLoop)));
        chain.push_back(cluster);
        const std::uint32_t next = Get(cluster);
        // The end is tested before free and bad, and the cluster that holds the end mark is
        // already in the result, so a one-cluster file returns a vector of one.
        if (IsEnd(next)) return chain;
        if (next == 0) return std::unexpected(WithValue(Tr(texts::kFatChainFree), cluster));
        if (next == bad) return std::unexpected(WithValue(Tr(texts::kFatChainBad), cluster));
        cluster = next;
    }
}

// Counts zero entries over every data cluster, 2 to clusters + 1, and reads the whole table on
// each call.
std::uint32_t AllocationTable::FreeCount() const {
    std::uint32_t free = 0;
    for (std::uint32_t c = 2; c < record_.clusters + 2; ++c) {
        if (Get(c) == 0) ++free;
    }
    return free;
}

std::expected<void, std::string> AllocationTable::Flush(BlockDevice& device, std::uint64_t offset) {
    const std::uint64_t sector = record_.sector_bytes;
    // With mirroring off, only the FAT in use is written, at fat_start.
    const std::uint32_t copies = record_.mirrored ? record_.fat_copies : 1;
    // One copy whole before the next: a stop leaves at least one FAT that
    // agrees with itself.
    for (std::uint32_t copy = 0; copy < copies; ++copy) {
        const std::uint64_t start = record_.mirrored
                                        ? record_.first_fat_start + copy * record_.fat_stride
                                        : record_.fat_start;
        // run scans the flags; each set flag starts a run of consecutive dirty sectors.
        std::size_t run = 0;
        while (run < dirty_.size()) {
            if (!dirty_[run]) {
                ++run;
                continue;
            }
            // Neighbouring sectors go in one write.
            std::size_t last = run;
            while (last + 1 < dirty_.size() && dirty_[last + 1]) ++last;
            const std::uint64_t from = run * sector;
            // The end is clipped to the loaded bytes, so a trailing partial sector writes only its
            // used part.
            const std::uint64_t to = std::min<std::uint64_t>((last + 1) * sector, bytes_.size());
            const std::span<const std::uint8_t> bytes(bytes_.data() + from,
                                                      static_cast<std::size_t>(to - from));
            // A failed write returns at once with every flag still set, so a later Flush rewrites
            // all dirty sectors, including those that already reached the device.
            if (auto written = device.WriteAt(offset + start + from, bytes); !written) return written;
            run = last + 1;
        }
    }
    // The flags clear only after every copy has taken every run.
    dirty_.assign(dirty_.size(), false);
    dirty_count_ = 0;
    return {};
}

}  // namespace brinlo::fat
