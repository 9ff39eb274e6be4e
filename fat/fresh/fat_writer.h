// Makes a FAT32 volume on fresh media in one go: the whole tree is laid out
// in memory first, so it is known before anything is written whether it
// fits, and then the volume is written front to back with large writes.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/drive_layout.h"

#include "fat/fresh/dimensions.h"
#include "fat/source_reader.h"
#include "fat/volume_stream.h"

namespace brinlo::fat {

// What to write: the layout's entries, each folder before its contents.
using FatWriteEntry = DriveEntry;

struct FatGeometry {
    std::uint64_t offset = 0;         // bytes, where the volume starts in the file or device
    std::uint64_t size = 0;           // bytes of the volume
    std::uint32_t cluster_bytes = 0;  // 0: as mkfs.fat chooses for the size
    std::string label = "BRINLO";
    std::uint32_t hidden_sectors = 0;  // the partition's start sector, for a partition
};

// What each volume written from one plan has of its own: two volumes in
// one machine must not share a volume ID (nor a /dev/disk/by-uuid name).
struct FreshIdentity {
    std::uint32_t volume_id = 0;

    // As mkfs.fat makes it: different for volumes made at different times.
    static FreshIdentity FromClock();
};

class FatLayout {
public:
    // Every folder, short name and cluster, or why the tree cannot be
    // written: it does not fit, a name FAT cannot hold, a bad path.
    // Times are the sources' modification times (now for folders without
    // one).
    // With `leave_sourceless`, files without a source are someone else's
    // to write (the loader's installer) and are left out here.
    // The plan keeps views of the layout's text, not copies of its paths.
    static std::expected<FatLayout, std::string> Plan(const DriveLayout& layout,
                                                      const FatGeometry& geometry,
                                                      const SourceInspector& inspect,
                                                      bool leave_sourceless = false);

    // Writes the whole volume to `out`, which starts at the volume's first
    // byte, and finishes it. `progress` gets the bytes of file contents
    // copied so far, up to file_bytes().
    std::expected<void, std::string> Write(
        VolumeStream& out, const std::function<void(std::uint64_t bytes_done)>& progress) const;
    // The same with `identity` instead of the one made with the plan, so
    // one plan can make several volumes.
    std::expected<void, std::string> Write(
        VolumeStream& out, const FreshIdentity& identity,
        const std::function<void(std::uint64_t bytes_done)>& progress) const;

    const FatDimensions& volume() const { return volume_; }
    std::uint32_t cluster_bytes() const { return volume_.cluster_bytes(); }
    // Clusters the folders and files take, the root folder's included.
    std::uint32_t used_clusters() const { return next_free_ - kFirstCluster; }
    std::uint32_t free_clusters() const { return volume_.cluster_count - used_clusters(); }
    std::uint64_t file_bytes() const { return file_bytes_; }
    // Where the volume starts and ends on the file or device.
    std::uint64_t offset() const { return offset_; }
    std::uint64_t end() const { return end_; }

private:
    struct Folder {
        std::vector<std::uint8_t> entries;
        std::uint32_t first_cluster = 0;
        std::uint32_t clusters = 0;
    };
    struct File {
        SourceText source;  // as the layout has it, below source_root_
        std::uint32_t size = 0;
        std::uint32_t first_cluster = 0;
        SourceIdentity seen{};
    };
    // A folder or file's clusters, in the order they lie on the volume.
    struct Extent {
        std::uint32_t first_cluster;
        std::uint32_t clusters;
        std::uint32_t index;
        bool folder;
    };
    class Planner;

    std::expected<void, std::string> WriteFats(VolumeStream& out) const;

    FatDimensions volume_;
    std::uint64_t offset_ = 0;
    std::uint64_t end_ = 0;  // where the volume ends in the file or device
    std::filesystem::path source_root_;
    std::shared_ptr<const PathArena> text_;  // what the files' sources view
    std::vector<Folder> folders_;
    std::vector<File> files_;
    std::vector<Extent> extents_;
    std::uint32_t next_free_ = kFirstCluster;
    std::uint64_t file_bytes_ = 0;
};

}  // namespace brinlo::fat
