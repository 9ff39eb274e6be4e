// The writing half of a step: a batch's bytes in the order that no stop
// can turn into a damaged file.
#include "fat/update/update_step.h"

#include <algorithm>
#include <chrono>

#include "core/byte_units.h"
#include "core/fat_names.h"
#include "core/layout_views.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/fs_info.h"
#include "fat/fresh/cluster_writer.h"

namespace brinlo::fat {

std::expected<void, std::string> UpdateStep::WriteFolderSlots(BlockDevice& device) {
    const std::uint64_t cluster_bytes = record().cluster_bytes;
    for (DirectoryTable* touched : touched_) {
        DirectoryTable& folder = *touched;
        const std::vector<std::uint8_t> bytes = folder.Bytes();
        const std::uint64_t old_bytes =
            folder.fixed() ? bytes.size() : folder.first_new() * cluster_bytes;
        for (const auto& [first, last] : folder.TakeChanges()) {
            std::uint64_t from = first * kDirEntryBytes;
            const std::uint64_t to = std::min<std::uint64_t>(last * kDirEntryBytes, old_bytes);
            while (from < to) {
                std::uint64_t at = 0;
                std::uint64_t until = to;
                if (folder.fixed()) {
                    at = record().root_start + from;
                } else {
                    const auto index = static_cast<std::size_t>(from / cluster_bytes);
                    at = ClusterAt(folder.chain()[index]) + from % cluster_bytes;
                    until = std::min(to, (index + 1) * cluster_bytes);
                }
                const std::span<const std::uint8_t> piece(bytes.data() + from,
                                                          static_cast<std::size_t>(until - from));
                if (auto written = device.WriteAt(offset_ + at, piece); !written) return written;
                from = until;
            }
        }
    }
    return {};
}

std::expected<void, std::string> UpdateStep::WriteInfoSector(BlockDevice& device) {
    if (record().type != FatType::kFat32 || record().info_sector == 0) return {};
    std::vector<std::uint8_t> sector(record().sector_bytes);
    const std::uint64_t at = offset_ + std::uint64_t{record().info_sector} * record().sector_bytes;
    if (auto read = device.ReadAt(at, sector); !read) return read;
    // Only an FSInfo sector that says it is one.
    if (!IsInfoSector(sector)) return {};
    PutInfoCounts(sector, model_.table.FreeCount(), model_.cursor);
    return device.WriteAt(at, sector);
}

std::expected<void, std::string> UpdateStep::Write(BlockDevice& device) {
    if (model_.shortfall > 0) {
        // The plan saw room for all of it; nothing is written past the volume.
        return std::unexpected(FormatText(Tr(texts::kFatNoRoom),
                                          {{"needed", std::to_string(model_.shortfall)},
                                           {"needed_bytes", "?"},
                                           {"available", "0"},
                                           {"available_bytes", "0"}}));
    }
    const std::uint64_t cluster_bytes = record().cluster_bytes;
    ClusterWriter out(device, offset_);
    std::uint64_t& bytes = bytes_done_;
    std::uint64_t& files = files_done_;
    const SourceReader& read = *read_;
    const auto progress = [&](std::uint64_t b, std::uint64_t f) {
        if (progress_ != nullptr && *progress_) (*progress_)(b, f);
    };
    // New data and new folder clusters, where nothing points yet.
    for (const FileWrite& file : files_) {
        const std::span<const ClusterRun> runs = RunsOf(file);
        // Where the data stands: a run, and bytes into it.
        std::size_t run = 0;
        std::uint64_t within = 0;
        const auto chunk = [&](std::span<const std::uint8_t> piece) -> std::expected<void, std::string> {
            while (!piece.empty()) {
                if (run == runs.size()) {  // more than planned: the reader should have said so
                    return std::unexpected(SourceChangedText(part_->source_root / file.source,
                                                             file.size, file.size + piece.size()));
                }
                const std::uint64_t run_bytes = std::uint64_t{runs[run].count} * cluster_bytes;
                const std::size_t n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(run_bytes - within, piece.size()));
                if (auto put = out.Put(ClusterAt(runs[run].first) + within, piece.first(n)); !put) {
                    return put;
                }
                piece = piece.subspan(n);
                bytes += n;
                within += n;
                if (within == run_bytes) {
                    ++run;
                    within = 0;
                }
            }
            progress(bytes, files);
            return {};
        };
        if (auto copied = read(part_->source_root / file.source, file.size, chunk); !copied) {
            return copied;
        }
        // The rest of its last cluster is the file's own: zeros, so the
        // next file's data follows on in the same write.
        if (const std::uint64_t tail = file.size % cluster_bytes; tail != 0) {
            const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(cluster_bytes - tail), 0);
            const std::uint32_t last = runs.back().first + runs.back().count - 1;
            if (auto put = out.Put(ClusterAt(last) + tail, zeros); !put) return put;
        }
        progress(bytes, ++files);
    }
    for (const DirectoryTable* touched : touched_) {
        const DirectoryTable& folder = *touched;
        const std::vector<std::uint8_t> folder_bytes = folder.Bytes();
        for (std::size_t i = folder.first_new(); i < folder.chain().size(); ++i) {
            const std::span<const std::uint8_t> cluster(folder_bytes.data() + i * cluster_bytes,
                                                        static_cast<std::size_t>(cluster_bytes));
            if (auto put = out.Put(ClusterAt(folder.chain()[i]), cluster); !put) return put;
        }
    }
    if (auto flushed = out.Flush(); !flushed) return flushed;
    if (auto synced = device.Sync(); !synced) return synced;
    // Their chains, then the links into folders that are already seen.
    if (auto chained = model_.table.Flush(device, offset_); !chained) return chained;
    for (const auto& [from, to] : links_) model_.table.Link({from, 1}, to);
    if (auto linked = model_.table.Flush(device, offset_); !linked) return linked;
    if (auto synced = device.Sync(); !synced) return synced;
    // The entries: new ones and those switched to new contents.
    if (auto slots = WriteFolderSlots(device); !slots) return slots;
    if (auto synced = device.Sync(); !synced) return synced;
    // Only now is what they held before free.
    ReleaseOld();
    if (auto freed = model_.table.Flush(device, offset_); !freed) return freed;
    if (auto info = WriteInfoSector(device); !info) return info;
    return device.Sync();
}

}  // namespace brinlo::fat
