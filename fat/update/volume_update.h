// Writes into an existing FAT12, FAT16 or FAT32 volume. The volume is
// checked first as fsck.fat would, as far as the writing relies on it, and
// a damaged one is left untouched; what no entry reaches is given back.
// Everything is planned against the volume's real allocation before the
// first write: space (with what replaced files give back), folder slots,
// names. Then
// each step writes its share in an order that a stop at any moment cannot
// turn into a damaged file: a file's new data goes to free clusters, then
// its chain into every FAT, then its entry (new, or switched from the old
// contents), and only then is the old chain freed; FSInfo comes last.
// Files go in batches, as many as the free space takes, so a stick that
// is nearly full still takes a new tree over its old one.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/drive_layout.h"
#include "fat/block_device.h"
#include "fat/fresh/fat_writer.h"
#include "fat/source_reader.h"
#include "fat/update/volume_model.h"

namespace brinlo::fat {

class VolumeUpdate {
public:
    // `parts` are the steps' shares of the layout, in step order; files
    // without a source are the tools' and are left to them, but
    // `reserve_bytes` stays free for them at the end. Refused with the
    // target unchanged when any step could not be written whole.
    // A file the volume holds at the same size and time is compared with
    // its source, through `read`, and kept when they agree.
    static std::expected<VolumeUpdate, std::string> Plan(
        const BlockDevice& device, std::uint64_t offset, std::span<const DriveLayout> parts,
        std::uint64_t reserve_bytes, const SourceInspector& inspect, const SourceReader& read,
        std::string_view target_name);

    // Writes `part`, the share planned as part `index`, as planned.
    // `progress` hears the file bytes and files written so far in it.
    std::expected<void, std::string> WriteStep(
        BlockDevice& device, std::size_t index, const DriveLayout& part, const SourceReader& read,
        const std::function<void(std::uint64_t bytes, std::uint64_t files)>& progress);

    std::uint32_t cluster_bytes() const { return model_.table.record().cluster_bytes; }
    std::uint64_t free_bytes() const { return free_before_ * std::uint64_t{cluster_bytes()}; }
    // Of those, what no entry reached though the FAT held it taken, as a
    // stopped run leaves it: the first write frees it.
    std::uint64_t given_back_bytes() const { return lost_ * std::uint64_t{cluster_bytes()}; }

private:
    VolumeUpdate(VolumeModel model, std::uint64_t offset, std::uint32_t free_before,
                 std::uint32_t lost, std::vector<std::vector<std::string>> done_with)
        : model_(std::move(model)),
          offset_(offset),
          free_before_(free_before),
          lost_(lost),
          done_with_(std::move(done_with)) {}

    VolumeModel model_;
    std::uint64_t offset_;
    std::uint32_t free_before_;
    std::uint32_t lost_;
    // By part, the keys of the folders no later part reads or changes.
    std::vector<std::vector<std::string>> done_with_;
};

}  // namespace brinlo::fat
