// A disk (or a whole-disk image) laid out anew: SYSLINUX's MBR code, one
// active FAT32 partition from 1 MiB to the end, and in it every folder and
// file of the layout, planned in memory first so it is known to fit before
// anything is written, then written front to back in one pass.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "core/drive_layout.h"
#include "fat/block_device.h"
#include "fat/fresh/fat_writer.h"
#include "fat/volume_stream.h"

namespace brinlo::fat {

// Where the one partition starts, as partitioning tools align it.
inline constexpr std::uint64_t kPartitionStart = 1024 * 1024;

class FreshDisk {
public:
    // Refused, with both figures, when the layout and the loader's files
    // that the installer adds later do not fit `disk_bytes`. The files the
    // tools add (entries without a source) are left to them.
    static std::expected<FreshDisk, std::string> Plan(const DriveLayout& layout,
                                                      std::uint64_t disk_bytes,
                                                      const std::string& target_name,
                                                      const SourceInspector& inspect);

    // The MBR on `disk` (with a disk signature of its own), then the volume
    // through `volume`, which starts at the partition, with `identity`'s
    // volume ID; `progress` hears the file bytes and files written so far.
    // Changes nothing in the plan, so one plan can make several disks.
    std::expected<void, std::string> Write(
        BlockDevice& disk, VolumeStream& volume, const std::string& mbr_code,
        const FreshIdentity& identity,
        const std::function<void(std::uint64_t bytes, std::uint64_t files)>& progress) const;

    std::uint64_t disk_bytes() const { return disk_bytes_; }
    std::uint64_t volume_bytes() const { return disk_bytes_ - kPartitionStart; }
    std::uint32_t cluster_bytes() const { return volume_.cluster_bytes(); }
    const FatLayout& volume() const { return volume_; }
    std::uint64_t file_bytes() const { return file_ends_.empty() ? 0 : file_ends_.back(); }
    std::uint64_t files() const { return file_ends_.size(); }

private:
    FreshDisk(FatLayout volume, std::uint64_t disk_bytes, std::vector<std::uint64_t> file_ends)
        : volume_(std::move(volume)), disk_bytes_(disk_bytes), file_ends_(std::move(file_ends)) {}

    FatLayout volume_;
    std::uint64_t disk_bytes_;
    // Where each file ends in the stream of file bytes, in write order.
    std::vector<std::uint64_t> file_ends_;
};

}  // namespace brinlo::fat
