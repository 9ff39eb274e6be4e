/*
 * Plans an update of an existing FAT volume in full, then writes it one part at a time. Plan reads
 * and checks the boot sector, the allocation table and the reachable tree, then runs every part
 * through UpdateStep with a StepPlan against a copy of the model. The real model keeps the
 * volume's allocation. When the dry run fits, its planned entries move into the kept model, and
 * WriteStep replays each part with a StepWrite against that model, in the same part order.
 * DoneWith gives both passes the same list of folders to drop after each part.
 */
#include "fat/update/volume_update.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "core/byte_units.h"
#include "core/drive_path.h"
#include "core/fault_messages.h"
#include "core/layout_views.h"
#include "core/text_format.h"
#include "core/texts.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/constants.h"
#include "fat/read/volume_check.h"
#include "fat/update/update_step.h"
#include "fat/update/update_step_plan.h"
#include "fat/update/update_step_write.h"

namespace brinlo::fat {
namespace {

// For each part, the folders no later part reads or changes: they are let
// go once it is done, so that only the folders at hand are held.
std::vector<std::vector<std::string>> DoneWith(std::span<const DriveLayout> parts) {
    // Maps each folder key to the last part that needs it. Parts are walked in ascending order, so
    // a later part overwrites an earlier index.
    std::unordered_map<std::string, std::size_t> last;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        std::string_view previous;
        for (const DriveEntry& entry : parts[index].entries) {
            if (entry.drive_path.empty()) continue;
            // A folder entry needs itself; a file needs the folder that holds it.
            const std::string_view folder =
                entry.folder ? entry.drive_path : ResolvedDriveFolder(entry.drive_path);
            if (folder == previous) continue;  // entries come folder by folder
            previous = folder;
            // Reading a folder means reading every folder above it, so each ancestor is needed by
            // this part too. For example, "/a/b/c.txt" in part 2 marks "/a/b", "/a" and "/" with
            // 2.
            for (std::string_view up = folder;; up = ResolvedDriveFolder(up)) {
                const auto [at, added] = last.try_emplace(DrivePathKey(up), index);
                // Reaching a key this part already marked means everything above it is marked as
                // well, so the walk ends early; a key from an earlier part is moved on to this
                // one.
                if (!added && at->second == index) break;  // and all above it
                at->second = index;
                if (up == "/") break;
            }
        }
    }
    // Inverts the map: each key lands in exactly one list, that of its last part, and a part that
    // is last for no folder gets an empty list.
    std::vector<std::vector<std::string>> done(parts.size());
    for (auto& [key, index] : last) done[index].push_back(key);
    return done;
}

void LetGo(VolumeModel& model, const std::vector<std::string>& keys) {
    // Erased tables are gone from the model; a later lookup would have to read them from the
    // device again.
    for (const std::string& key : keys) model.folders.erase(key);
}

}  // namespace

std::expected<VolumeUpdate, std::string> VolumeUpdate::Plan(
    const BlockDevice& device, std::uint64_t offset, std::span<const DriveLayout> parts,
    std::uint64_t reserve_bytes, const SourceInspector& inspect, const SourceReader& read,
    std::string_view target_name) {
    // The boot sector is read from the first 512 bytes at the volume's offset.
    std::array<std::uint8_t, 512> boot{};
    if (auto got = device.ReadAt(offset, boot); !got) return std::unexpected(got.error());
    auto record = ParseFatBootSector(boot);
    if (!record) {
        return std::unexpected(
            FormatText(Tr(texts::kFatNotFat), {{"path", device.Name()},
                                               {"offset", std::to_string(offset)},
                                               {"reason", record.error()}}));
    }
    const auto size = device.Size();
    if (!size) return std::unexpected(size.error());
    const auto damaged = [&](const std::string& reason) {
        return std::unexpected(FormatText(
            Tr(texts::kFatDamaged), {{"target", PrintablePath(target_name)}, {"reason", reason}}));
    };
    // The bytes from the offset to the device's end, clamped to zero when the offset lies past the
    // end, so the subtraction cannot wrap.
    if (auto limits = CheckBootLimits(*record, *size - std::min(*size, offset)); !limits) {
        return damaged(limits.error());
    }
    auto table = AllocationTable::Read(device, offset, *record);
    if (!table) return std::unexpected(table.error());
    // The tree as fsck.fat would check it, before anything is trusted.
    const auto reached = ReachedClusters(device, offset, *record, table->disputed());
    if (!reached) return damaged(reached.error());
    // The count returned here becomes lost_, which given_back_bytes reports.
    const auto lost = table->GiveBackLost(*reached);
    if (!lost) return std::unexpected(lost.error());
    // Taken after the lost clusters are given back, so the free count includes them.
    const std::uint32_t free_before = table->FreeCount();
    VolumeModel model{.table = std::move(*table), .cursor = kFirstCluster, .free = free_before};

    // The whole run in memory first; the live model stays as the volume is.
    std::vector<std::vector<std::string>> done_with = DoneWith(parts);
    // Planning allocates, links and releases only in this copy, so the live model still matches
    // the volume when WriteStep redoes the same moves.
    VolumeModel dry = model;
    dry.planned.resize(parts.size());
    const StepVolume volume{.model = dry, .device = device, .offset = offset};
    for (std::size_t index = 0; index < parts.size(); ++index) {
        // The dry model carries over between parts, so each part sees the clusters that earlier
        // parts took and freed.
        StepPlan plan(volume, {.part = parts[index], .read = read, .planned = dry.planned[index]},
                      inspect);
        if (auto applied = UpdateStep(volume, plan).Apply(parts[index]); !applied) {
            return std::unexpected(applied.error());
        }
        // Uses the same lists that WriteStep uses, so both passes hold the same folders at each
        // point.
        LetGo(dry, done_with[index]);
    }
    const std::uint64_t cluster = record->cluster_bytes;
    // Rounds the reserve up to whole clusters: 5000 bytes at 4096-byte clusters gives 2.
    const std::uint64_t reserve = (reserve_bytes + cluster - 1) / cluster;
    // Refused if any allocation ran past the volume, or if fewer than the reserved clusters stay
    // free at the end.
    if (dry.shortfall > 0 || dry.free < reserve) {
        // Only where files are replaced is there room that comes too late.
        return std::unexpected(FormatText(
            dry.released == 0 ? Tr(brinlo::texts::kNoSpace) : Tr(texts::kNoSpaceReplacing),
            {{"target", target_name},
             {"needed", FormatBytes((dry.allocated + reserve) * cluster)},
             {"free", FormatBytes(std::uint64_t{free_before} * cluster)},
             {"returned", FormatBytes(dry.released * cluster)}}));
    }
    // Only the planned entries move over; the model's table, folders and counters stay as the
    // volume has them.
    model.planned = std::move(dry.planned);
    return VolumeUpdate(std::move(model), offset, free_before, *lost, std::move(done_with));
}

std::expected<void, std::string> VolumeUpdate::WriteStep(
    BlockDevice& device, std::size_t index, const DriveLayout& part, const SourceReader& read,
    const std::function<void(std::uint64_t bytes, std::uint64_t files)>& progress) {
    // An index past the planned parts is refused before anything is written.
    if (index >= model_.planned.size()) {
        return std::unexpected(FormatText(
            Tr(texts::kFatBadPath), {{"path", device.Name()}, {"reason", std::to_string(index)}}));
    }
    // This runs against the live model, which now allocates just as the dry copy did.
    const StepVolume volume{.model = model_, .device = device, .offset = offset_};
    StepWrite write(volume, {.part = part, .read = read, .planned = model_.planned[index]}, device,
                    progress);
    auto applied = UpdateStep(volume, write).Apply(part);
    // Folders are dropped even when the step failed.
    LetGo(model_, done_with_[index]);
    // What this part was planned by is not needed again.
    std::vector<PlannedEntry>().swap(model_.planned[index]);
    return applied;
}

}  // namespace brinlo::fat
