/*
 * Holds an existing volume's FAT as a free flag per cluster plus a list of pending link and clear
 * changes. Read scans the FAT in use once through the table reader and counts zero entries as
 * free. While scanning, it compares each piece with every other mirrored copy, recording differing
 * sectors as stale and differing entries as disputed. Take, Give, Link, Clear and GiveBackLost
 * touch only memory. Flush then writes the pending changes into the FAT in use window by window,
 * and afterwards copies every changed and stale byte range from it to each other copy.
 */
#include "fat/update/allocation_table.h"

#include <algorithm>
#include <limits>

#include "core/little_endian.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/table_entries.h"

namespace brinlo::fat {
namespace {

// How much of the FAT in use is copied to another copy at a time.
constexpr std::uint64_t kCopyPiece = 64 * 1024;

}  // namespace

std::expected<AllocationTable, std::string> AllocationTable::Read(const BlockDevice& device,
                                                                  std::uint64_t offset,
                                                                  const FatBootRecord& record) {
    AllocationTable table(device, offset, record);
    // Indexed directly by cluster number, so clusters 0 and 1 have places too, hence clusters + 2
    // flags. Every flag starts taken until the scan sees a zero entry for it.
    table.free_.assign(std::size_t{record.clusters} + 2, false);
    const auto entry = [&](std::uint32_t cluster, std::uint32_t value) {
        if (value != 0) return;
        table.free_[cluster] = true;
        ++table.free_count_;
    };
    // A copy left behind by a stop between the copies' writes is brought
    // in line with the one in use at the next write.
    std::vector<std::uint8_t> copy;
    // The scan calls this with each piece of the FAT in use and the piece's offset `from`. Each
    // mirrored copy other than the one in use is read at the same offset and compared sector by
    // sector.
    const auto piece = [&](std::uint64_t from, std::span<const std::uint8_t> bytes) {
        for (std::uint32_t n = 0; record.mirrored && n < record.fat_copies; ++n) {
            const std::uint64_t start = record.first_fat_start + n * record.fat_stride;
            if (start == record.fat_start) continue;
            copy.resize(bytes.size());
            // A copy that cannot be read is passed over rather than failing the whole read.
            if (!device.ReadAt(offset + start + from, copy)) continue;
            bool differs = false;
            for (std::size_t at = 0; at < copy.size(); at += record.sector_bytes) {
                // The last sector of a piece may be short. For example, a 1300-byte piece with
                // 512-byte sectors is compared as 512, 512 and 276 bytes.
                const std::size_t length =
                    std::min<std::size_t>(record.sector_bytes, copy.size() - at);
                if (!std::equal(copy.begin() + static_cast<std::ptrdiff_t>(at),
                                copy.begin() + static_cast<std::ptrdiff_t>(at + length),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
                    // Stale sectors are numbered from the start of the FAT. For example, `from`
                    // 1024 with `at` 512 and 512-byte sectors gives sector 3.
                    table.stale_sectors_.push_back((from + at) / record.sector_bytes);
                    differs = true;
                }
            }
            if (differs) table.MarkDisputed(from, bytes, copy);
        }
    };
    if (auto scanned = table.reader_.Scan(entry, piece); !scanned)
        return std::unexpected(scanned.error());
    // Several copies can differ in the same sector, so the list is sorted and duplicates are
    // removed.
    std::sort(table.stale_sectors_.begin(), table.stale_sectors_.end());
    table.stale_sectors_.erase(
        std::unique(table.stale_sectors_.begin(), table.stale_sectors_.end()),
        table.stale_sectors_.end());
    return table;
}

void AllocationTable::MarkDisputed(std::uint64_t from, std::span<const std::uint8_t> in_use,
                                   std::span<const std::uint8_t> copy) {
    if (disputed_.empty()) disputed_.assign(free_.size(), false);
    const std::uint64_t end = from + in_use.size();
    // FAT12's pieces are its whole table; the others' entries are whole bytes.
    const std::uint64_t first =
        record_.type == FatType::kFat12 ? 0 : from / EntryBytes(record_.type);
    for (auto cluster = static_cast<std::uint32_t>(std::max<std::uint64_t>(first, kFirstCluster));
         cluster < record_.clusters + kFirstCluster; ++cluster) {
        const std::uint64_t at = reader_.EntryAt(cluster);
        // Entries before the piece are skipped. The first entry that runs past the piece's end
        // stops the loop, since every later entry lies further on.
        if (at < from) continue;
        if (reader_.EntryEnd(cluster) > end) break;
        const auto within = static_cast<std::size_t>(at - from);
        const std::uint32_t used = EntryValue(record_.type, in_use, within, cluster);
        const std::uint32_t kept = EntryValue(record_.type, copy, within, cluster);
        // A stop between the copies' writes of a folder's growth: the copy
        // in use links on to clusters whose chain every copy holds already,
        // where the other still ends. The walk checks where it leads.
        if (used == kept || (kept >= FirstEndOfChain(record_.type) && IsData(used))) continue;
        disputed_[cluster] = true;
    }
}

std::expected<std::uint32_t, std::string> AllocationTable::GiveBackLost(
    const std::vector<bool>& reached) {
    // The value just below the first end-of-chain value is taken here as the bad-cluster mark;
    // such clusters stay taken.
    const std::uint32_t bad = FirstEndOfChain(record_.type) - 1;
    std::uint32_t lost = 0;
    for (std::uint32_t cluster = kFirstCluster; cluster < record_.clusters + kFirstCluster;
         ++cluster) {
        // Free clusters, and clusters some entry reached, are left alone. Every other cluster
        // counts as lost unless the volume marks it bad.
        if (free_[cluster] || reached[cluster]) continue;
        const auto value = reader_.Next(cluster);
        if (!value) return std::unexpected(value.error());
        if (*value == bad) continue;
        Give(cluster);
        ++lost;
        // Lost chains mostly run cluster after cluster: one change a run.
        if (!pending_.empty() && pending_.back().clear &&
            pending_.back().run.first + pending_.back().run.count == cluster) {
            ++pending_.back().run.count;
        } else {
            Clear({.first = cluster, .count = 1});
        }
    }
    return lost;
}

void AllocationTable::Take(std::uint32_t cluster) {
    // The count moves only for data clusters and only when the flag actually flips, so taking a
    // cluster twice counts once. Give mirrors this.
    if (IsData(cluster) && free_[cluster]) {
        free_[cluster] = false;
        --free_count_;
    }
}

void AllocationTable::Give(std::uint32_t cluster) {
    if (IsData(cluster) && !free_[cluster]) {
        free_[cluster] = true;
        ++free_count_;
    }
}

std::expected<std::vector<ClusterRun>, std::string> AllocationTable::Chain(
    std::uint32_t first) const {
    auto chain = reader_.Follow(first);
    if (!chain) return std::unexpected(chain.error());
    // Only the runs are kept from what the reader followed.
    return std::move(chain->runs);
}

std::expected<void, std::string> AllocationTable::Flush(BlockDevice& device, std::uint64_t offset) {
    // Nothing pending and no stale copy sectors means no reads or writes at all.
    if (pending_.empty() && stale_sectors_.empty()) return {};
    // Whatever the reader holds from earlier reads would no longer match the FAT once the writes
    // below land.
    reader_.Forget();  // what it read may change now
    const std::uint64_t sector = record_.sector_bytes;
    // Sorted by first cluster so windows are visited in ascending order. The sort is stable, so
    // changes starting at the same cluster keep their queue order and the later one is applied
    // last.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Change& a, const Change& b) { return a.run.first < b.run.first; });
    // The FAT in use first, window by window: read, changed, the sectors
    // that changed written back.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> changed;
    std::vector<std::uint8_t> bytes;
    std::size_t index = 0;
    std::uint32_t done = 0;
    // Moves (index, done) past finished changes and past clusters outside the data area, so the
    // loops below always stand on a cluster that is written, or at the end.
    const auto skip_empty = [&] {
        while (index < pending_.size() &&
               (done >= pending_[index].run.count || !IsData(pending_[index].run.first + done))) {
            if (done < pending_[index].run.count) {
                ++done;  // nothing that is not on the volume is written
            } else {
                ++index;
                done = 0;
            }
        }
    };
    skip_empty();
    while (index < pending_.size()) {
        const std::uint64_t at = reader_.EntryAt(pending_[index].run.first + done);
        // FAT12 entries straddle bytes, so its window starts at 0. For other types the window
        // starts at the sector holding the entry; for example, an entry at 1030 with 512-byte
        // sectors reads from 1024.
        const std::uint64_t from = record_.type == FatType::kFat12 ? 0 : at - at % sector;
        if (auto read = reader_.ReadWindow(from, bytes); !read) return read;
        const std::uint64_t end = from + bytes.size();
        std::uint64_t low = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t high = 0;
        while (index < pending_.size()) {
            const Change& change = pending_[index];
            const std::uint32_t cluster = change.run.first + done;
            const std::uint64_t entry = reader_.EntryAt(cluster);
            // An entry not wholly inside this window ends the window. The outer loop then reads a
            // new window starting at that entry.
            if (entry < from || reader_.EntryEnd(cluster) > end) break;
            // Within a linked run each cluster points at the next and the last at last_value,
            // while a clear writes 0. For example, Link of {first 20, count 3} with last 99 writes
            // 20→21, 21→22 and 22→99.
            const std::uint32_t value =
                change.clear ? 0 : (done + 1 < change.run.count ? cluster + 1 : change.last_value);
            PutEntry(record_.type, bytes, static_cast<std::size_t>(entry - from), cluster, value);
            // low and high track the byte span actually changed, so only its sectors go back to
            // the device.
            low = std::min(low, entry);
            high = std::max(high, reader_.EntryEnd(cluster));
            ++done;
            skip_empty();
        }
        // The changed span is widened to whole sectors and capped at the window end. For example,
        // entry bytes 1030 to 1034 with 512-byte sectors write bytes 1024 to 1536.
        const std::uint64_t first = low - low % sector;
        const std::uint64_t last = std::min(end, (high + sector - 1) / sector * sector);
        const std::span<const std::uint8_t> piece(bytes.data() + (first - from),
                                                  static_cast<std::size_t>(last - first));
        if (auto written = device.WriteAt(offset + record_.fat_start + first, piece); !written) {
            return written;
        }
        // Each written range is remembered so the other copies receive the same ranges.
        changed.emplace_back(first, last);
    }
    for (const std::uint64_t stale : stale_sectors_) {
        // A stale sector's range is capped at the FAT's size, which covers a short last sector.
        changed.emplace_back(stale * sector, std::min(record_.fat_bytes, (stale + 1) * sector));
    }
    std::sort(changed.begin(), changed.end());
    // Then every other copy, as the one in use now reads.
    for (std::uint32_t n = 0; record_.mirrored && n < record_.fat_copies; ++n) {
        const std::uint64_t start = record_.first_fat_start + n * record_.fat_stride;
        if (start == record_.fat_start) continue;
        for (const auto& [first, last] : changed) {
            for (std::uint64_t at = first; at < last; at += bytes.size()) {
                bytes.resize(static_cast<std::size_t>(std::min(kCopyPiece, last - at)));
                if (auto read = device.ReadAt(offset + record_.fat_start + at, bytes); !read)
                    return read;
                if (auto written = device.WriteAt(offset + start + at, bytes); !written)
                    return written;
            }
        }
    }
    // Cleared only after every write has succeeded. A failure returns early and leaves both lists
    // as they were.
    pending_.clear();
    stale_sectors_.clear();
    return {};
}

}  // namespace brinlo::fat
