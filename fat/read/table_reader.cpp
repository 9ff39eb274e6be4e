/*
 * Reads FAT entries on demand through one cached window of the table, follows and validates
 * cluster chains, and scans the whole table in pieces. Next reloads the window only when the
 * wanted entry lies outside it; Follow builds a chain's runs from repeated Next calls. Scan reads
 * into its own buffer, so it neither uses nor disturbs the window. The window is mutable so that
 * const readers can cache, and Forget empties it.
 */
#include "fat/read/table_reader.h"

#include <algorithm>

#include "core/little_endian.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/table_entries.h"

namespace brinlo::fat {
namespace {

// A multiple of every sector size.
constexpr std::uint64_t kWindowBytes = 64 * 1024;
// Scan's piece size for FAT16 and FAT32, a multiple of their entry sizes, so no entry straddles
// two pieces; FAT12 is read as a single piece instead.
constexpr std::uint64_t kScanBytes = 256 * 1024;

std::string WithValue(std::string_view pattern, std::uint64_t value) {
    return FormatText(pattern, {{"value", std::to_string(value)}});
}

}  // namespace

std::uint64_t FatTableReader::EntryAt(std::uint32_t cluster) const {
    return EntryOffset(record_.type, cluster);
}

std::uint64_t FatTableReader::EntryEnd(std::uint32_t cluster) const {
    return EntryAt(cluster) + EntryBytes(record_.type);
}

// For FAT16/32 the window is at most kWindowBytes and stops at the table's end. For FAT12 the size
// is the whole table whatever `from` is, and Next passes 0 then.
std::expected<void, std::string> FatTableReader::ReadWindow(std::uint64_t from,
                                                            std::vector<std::uint8_t>& into) const {
    // FAT12's entries straddle bytes, and its whole table is a few KiB.
    const std::uint64_t size = record_.type == FatType::kFat12
                                   ? record_.fat_bytes
                                   : std::min(kWindowBytes, record_.fat_bytes - from);
    into.resize(static_cast<std::size_t>(size));
    return device_->ReadAt(offset_ + record_.fat_start + from, into);
}

std::expected<std::uint32_t, std::string> FatTableReader::Next(std::uint32_t cluster) const {
    const std::uint64_t at = EntryAt(cluster);
    // Reloads when there is no window or the entry's bytes are not wholly inside it; checking the
    // end as well as the start catches an entry that begins in the window's last bytes.
    if (window_.empty() || at < window_start_ ||
        EntryEnd(cluster) > window_start_ + window_.size()) {
        // Aligning down keeps reads on sector bounds: with 512-byte sectors, an entry at byte
        // 70000 starts a window at 69632 that runs up to 135168.
        const std::uint64_t from =
            record_.type == FatType::kFat12 ? 0 : at - at % record_.sector_bytes;
        if (auto read = ReadWindow(from, window_); !read) {
            // A failed read may leave the buffer partly filled, so it is emptied to force the next
            // call to read again.
            window_.clear();
            return std::unexpected(read.error());
        }
        window_start_ = from;
    }
    return EntryValue(record_.type, window_, static_cast<std::size_t>(at - window_start_), cluster);
}

// Each cluster is range checked before its entry is read, so a corrupt value cannot reach past the
// table. length counts every cluster, even past `keep`, so a caller can size a file while keeping
// few runs.
std::expected<ClusterChain, std::string> FatTableReader::Follow(std::uint32_t first,
                                                                std::uint64_t keep) const {
    ClusterChain chain;
    const std::uint32_t end = FirstEndOfChain(record_.type);
    std::uint32_t cluster = first;
    while (true) {
        // Valid data clusters are 2 through clusters + 1.
        if (cluster < 2 || cluster >= record_.clusters + 2) {
            return std::unexpected(WithValue(Tr(texts::kFatChainOutside), cluster));
        }
        // A chain that ends visits each cluster once, so a longer one loops.
        if (++chain.length > record_.clusters) {
            return std::unexpected(std::string(Tr(texts::kFatChainLoop)));
        }
        if (chain.length <= keep) {
            // Consecutive clusters extend the last run: 5, 6, 7, 10 become runs {5, 3} and {10,
            // 1}.
            if (!chain.runs.empty() &&
                chain.runs.back().first + chain.runs.back().count == cluster) {
                ++chain.runs.back().count;
            } else {
                chain.runs.push_back({cluster, 1});
            }
        }
        const auto next = Next(cluster);
        if (!next) return std::unexpected(next.error());
        // Values at or above the first end marker end the chain; zero and the value just below the
        // marker are both errors inside a chain.
        if (*next >= end) return chain;
        if (*next == 0) return std::unexpected(WithValue(Tr(texts::kFatChainFree), cluster));
        if (*next == end - 1) return std::unexpected(WithValue(Tr(texts::kFatChainBad), cluster));
        cluster = *next;
    }
}

// Each data cluster's entry is reported once a piece holds all of its bytes. `cluster` carries
// over between pieces, so entries continue where the previous piece stopped. Entries 0 and 1 are
// never reported, and reporting stops at clusters + 1 even if the table has room for more.
std::expected<void, std::string> FatTableReader::Scan(const EntrySeen& entry,
                                                      const PieceSeen& piece_seen) const {
    const std::uint64_t piece_bytes =
        record_.type == FatType::kFat12 ? record_.fat_bytes : kScanBytes;
    std::vector<std::uint8_t> piece;
    std::uint32_t cluster = 2;
    // `from` advances by the piece's actual size, which is smaller only for the last piece.
    for (std::uint64_t from = 0; from < record_.fat_bytes; from += piece.size()) {
        piece.resize(static_cast<std::size_t>(std::min(piece_bytes, record_.fat_bytes - from)));
        if (auto read = device_->ReadAt(offset_ + record_.fat_start + from, piece); !read) {
            return std::unexpected(read.error());
        }
        for (; cluster < record_.clusters + 2 && EntryEnd(cluster) <= from + piece.size();
             ++cluster) {
            entry(cluster, EntryValue(record_.type, piece,
                                      static_cast<std::size_t>(EntryAt(cluster) - from), cluster));
        }
        // The optional piece callback runs after that piece's entries.
        if (piece_seen) piece_seen(from, piece);
    }
    return {};
}

// Counts zero entries among clusters 2 to clusters + 1, as Scan reports them.
std::expected<std::uint32_t, std::string> FatTableReader::CountFree() const {
    std::uint32_t free = 0;
    auto scanned = Scan([&](std::uint32_t, std::uint32_t value) {
        if (value == 0) ++free;
    });
    if (!scanned) return std::unexpected(scanned.error());
    return free;
}

}  // namespace brinlo::fat
