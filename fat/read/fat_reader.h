// Reads a FAT12, FAT16 or FAT32 volume straight from a block device (an
// image file or a disk, through the platform), without the kernel: to
// check what was written, and to learn the real free space from the FAT
// itself (FSInfo counts are often stale). The data is untrusted; broken
// chains and loops are errors, never hangs.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fat/block_device.h"
#include "fat/format/boot_sector.h"
#include "fat/read/table_reader.h"

namespace brinlo::fat {

struct FatEntry {
    std::string name;  // the long name, else the 8.3 name
    std::string path;  // "/els/server/a.txt"; the root is "/"
    bool folder = false;
    std::uint64_t size = 0;
    std::uint32_t first_cluster = 0;
};

class FatVolume {
public:
    // `offset` is where the volume starts on `device`, as for a partition
    // of a whole-disk image. The FAT is read as chains are followed, not
    // held whole. The device must outlive the volume.
    static std::expected<FatVolume, std::string> Open(const BlockDevice& device,
                                                      std::uint64_t offset = 0);

    // One folder's entries in directory order, without "." and "..".
    std::expected<std::vector<FatEntry>, std::string> List(const std::string& folder_path) const;
    // The tree below `from` (the whole tree from the root), depth first,
    // each folder before its contents.
    std::expected<std::vector<FatEntry>, std::string> Walk(const std::string& from = "/") const;
    // The same, one entry at a time: a volume of a million files need not
    // be held whole.
    std::expected<void, std::string> WalkEach(
        const std::string& from, const std::function<void(const FatEntry&)>& visit) const;
    // The same from the root, going into a folder only where `visit` says
    // so: what is read follows the folders asked for, not the volume.
    std::expected<void, std::string> WalkInto(
        const std::function<bool(const FatEntry&)>& visit) const;
    // Names match as FAT matches them (core/fat_names.h), by long or 8.3 name.
    std::expected<std::optional<FatEntry>, std::string> Find(const std::string& path) const;
    // Hands the file's bytes to `sink` in pieces, in order. The chain is
    // checked whole before the first piece.
    std::expected<void, std::string> ReadFile(
        const FatEntry& file, const std::function<void(std::span<const std::uint8_t>)>& sink) const;

    std::uint32_t cluster_bytes() const { return layout_.cluster_bytes; }
    FatType type() const { return layout_.type; }
    // Counted from the FAT itself, through the whole of it.
    std::expected<std::uint64_t, std::string> FreeBytes() const;
    std::expected<Sector, std::string> BootSector() const;

private:
    // Where things are, in bytes from the start of the volume.
    using Layout = FatBootRecord;
    struct Named {
        FatEntry entry;
        std::string short_name;
    };

    FatVolume(const BlockDevice& device, std::uint64_t offset, const Layout& layout);

    std::expected<void, std::string> ReadAt(std::uint64_t at, std::span<std::uint8_t> out) const;
    std::expected<void, std::string> ReadRuns(const std::vector<ClusterRun>& runs,
                                              std::span<std::uint8_t> out) const;
    std::expected<std::vector<Named>, std::string> ReadFolder(const FatEntry& folder) const;
    FatEntry Root() const;
    std::expected<void, std::string> WalkFrom(
        const FatEntry& root, const std::function<bool(const FatEntry&)>& visit) const;

    const BlockDevice* device_;
    std::uint64_t offset_ = 0;
    Layout layout_;
    FatTableReader fat_;
};

}  // namespace brinlo::fat
