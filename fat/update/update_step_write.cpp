#include "fat/update/update_step_write.h"

#include <algorithm>

#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/fs_info.h"
#include "fat/fresh/cluster_writer.h"

namespace brinlo::fat {

std::string StepWrite::NotPlanned() const {
    return FormatText(Tr(texts::kFatBadPath), {{"path", share_.part.source_root.string()},
                                               {"reason", std::to_string(next_)}});
}

std::expected<void, std::string> StepWrite::Next() {
    if (next_ == share_.planned.size()) return std::unexpected(NotPlanned());
    ++next_;
    return {};
}

std::expected<void, std::string> StepWrite::End() {
    if (next_ != share_.planned.size()) return std::unexpected(NotPlanned());
    return {};
}

std::expected<void, std::string> StepWrite::WriteFolderSlots(const StepBatch& batch) {
    const std::uint64_t cluster_bytes = volume_.record().cluster_bytes;
    for (DirectoryTable* touched : batch.touched) {
        DirectoryTable& folder = *touched;
        const auto changes = folder.TakeChanges();
        if (!folder.seen()) continue;  // written whole with the data
        const std::vector<std::uint8_t> bytes = folder.Bytes();
        // Only the clusters on the volume: the new ones went with the data.
        const std::uint64_t seen_bytes =
            folder.fixed() ? bytes.size() : folder.first_new() * cluster_bytes;
        // Front to back: a stop leaves the folder's first slots new, the
        // rest as they were.
        for (const auto& [first, last] : changes) {
            std::uint64_t from = first * kDirEntryBytes;
            const std::uint64_t to = std::min<std::uint64_t>(
                last * kDirEntryBytes, std::min<std::uint64_t>(bytes.size(), seen_bytes));
            while (from < to) {
                std::uint64_t at = 0;
                std::uint64_t until = to;
                if (folder.fixed()) {
                    at = volume_.record().root_start + from;
                } else {
                    const auto index = static_cast<std::size_t>(from / cluster_bytes);
                    at = volume_.ClusterAt(folder.chain()[index]) + from % cluster_bytes;
                    until = std::min(to, (index + 1) * cluster_bytes);
                }
                const std::span<const std::uint8_t> piece(bytes.data() + from,
                                                          static_cast<std::size_t>(until - from));
                if (auto written = device_.WriteAt(volume_.offset + at, piece); !written) {
                    return written;
                }
                from = until;
            }
        }
    }
    return {};
}

std::expected<void, std::string> StepWrite::WriteInfoSector() {
    const FatBootRecord& record = volume_.record();
    if (record.type != FatType::kFat32 || record.info_sector == 0) return {};
    std::vector<std::uint8_t> sector(record.sector_bytes);
    const std::uint64_t at =
        volume_.offset + std::uint64_t{record.info_sector} * record.sector_bytes;
    if (auto read = device_.ReadAt(at, sector); !read) return read;
    // Only an FSInfo sector that says it is one.
    if (!IsInfoSector(sector)) return {};
    PutInfoCounts(sector, volume_.model.table.FreeCount(), volume_.model.cursor);
    return device_.WriteAt(at, sector);
}

std::expected<void, std::string> StepWrite::Finish(const StepBatch& batch) {
    if (volume_.model.shortfall > 0) {
        // The plan saw room for all of it; nothing is written past the volume.
        return std::unexpected(
            FormatText(Tr(texts::kFatNoRoom), {{"needed", std::to_string(volume_.model.shortfall)},
                                               {"needed_bytes", "?"},
                                               {"available", "0"},
                                               {"available_bytes", "0"}}));
    }
    // New data and new folder clusters, where nothing points yet.
    if (auto data = WriteData(batch); !data) return data;
    if (auto synced = device_.Sync(); !synced) return synced;
    // Their chains; the entries in clusters on the volume, new ones and
    // those switched to new contents; then the links that add the new
    // clusters, whole, to folders that are already seen.
    AllocationTable& table = volume_.model.table;
    if (auto chained = table.Flush(device_, volume_.offset); !chained) return chained;
    if (auto synced = device_.Sync(); !synced) return synced;
    if (auto slots = WriteFolderSlots(batch); !slots) return slots;
    if (auto synced = device_.Sync(); !synced) return synced;
    for (const auto& [from, to] : batch.links) table.Link({.first = from, .count = 1}, to);
    if (auto linked = table.Flush(device_, volume_.offset); !linked) return linked;
    if (auto synced = device_.Sync(); !synced) return synced;
    // Only now is what they held before free.
    batch.ReleaseOld(volume_.model);
    if (auto freed = table.Flush(device_, volume_.offset); !freed) return freed;
    if (auto info = WriteInfoSector(); !info) return info;
    return device_.Sync();
}

std::expected<void, std::string> StepWrite::WriteData(const StepBatch& batch) {
    const std::uint64_t cluster_bytes = volume_.record().cluster_bytes;
    ClusterWriter out(device_, volume_.offset);
    for (const FileWrite& file : batch.files) {
        const std::span<const ClusterRun> runs = batch.RunsOf(file);
        // Where the data stands: a run, and bytes into it.
        std::size_t run = 0;
        std::uint64_t within = 0;
        const auto chunk =
            [&](std::span<const std::uint8_t> piece) -> std::expected<void, std::string> {
            while (!piece.empty()) {
                if (run == runs.size()) {  // more than planned: the reader should have said so
                    return std::unexpected(SourceChangedText(share_.part.source_root / file.source,
                                                             file.size, file.size + piece.size()));
                }
                const std::uint64_t run_bytes = std::uint64_t{runs[run].count} * cluster_bytes;
                const std::size_t n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(run_bytes - within, piece.size()));
                if (auto put = out.Put(volume_.ClusterAt(runs[run].first) + within, piece.first(n));
                    !put) {
                    return put;
                }
                piece = piece.subspan(n);
                bytes_done_ += n;
                within += n;
                if (within == run_bytes) {
                    ++run;
                    within = 0;
                }
            }
            Report();
            return {};
        };
        if (auto copied =
                share_.read(share_.part.source_root / file.source, file.seen, file.size, chunk);
            !copied) {
            return copied;
        }
        // The rest of its last cluster is the file's own: zeros, so the
        // next file's data follows on in the same write.
        if (const std::uint64_t tail = file.size % cluster_bytes; tail != 0) {
            const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(cluster_bytes - tail),
                                                  0);
            const std::uint32_t last = runs.back().first + runs.back().count - 1;
            if (auto put = out.Put(volume_.ClusterAt(last) + tail, zeros); !put) return put;
        }
        ++files_done_;
        Report();
    }
    // A folder's new clusters are written whole, as nothing points at them
    // yet: all of a new folder, and what a seen one grows by, which its
    // link adds at once, entries that cross clusters included.
    for (const DirectoryTable* touched : batch.touched) {
        const DirectoryTable& folder = *touched;
        if (folder.fixed() || folder.first_new() == folder.chain().size()) continue;
        const std::vector<std::uint8_t> bytes = folder.Bytes();
        const auto size = static_cast<std::size_t>(cluster_bytes);
        for (std::size_t i = folder.first_new(); i < folder.chain().size(); ++i) {
            const std::span<const std::uint8_t> cluster = std::span(bytes).subspan(i * size, size);
            if (auto put = out.Put(volume_.ClusterAt(folder.chain()[i]), cluster); !put) return put;
        }
    }
    return out.Flush();
}

}  // namespace brinlo::fat
