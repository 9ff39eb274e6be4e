// What the target holds, read straight from its FAT with the in-process
// reader, so no check rests on what the copying tools said.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/drive_layout.h"
#include "core/fault_messages.h"
#include "core/target_fit.h"
#include "fat/read/fat_reader.h"

namespace brinlo::linux_port {

class DriveContents {
public:
    // Walks the whole volume once; the reader's reason when it cannot.
    // `offset` is where the volume starts on `device`.
    static std::expected<DriveContents, std::string> Read(const fat::BlockDevice& device,
                                                          std::uint64_t offset);
    // The same into this object, replacing what it held.
    std::expected<void, std::string> Load(const fat::BlockDevice& device, std::uint64_t offset);
    // The same, from a volume already opened.
    std::expected<void, std::string> Load(const fat::FatVolume& volume);
    // Only the folders `layout` goes into, from the root, and what they
    // hold: enough to tell what stands where the layout goes, at a cost
    // that follows the layout and not the volume.
    std::expected<void, std::string> LoadAlong(const fat::FatVolume& volume,
                                               const DriveLayout& layout);
    // Adds only what a step can have written: the folders on the way to
    // `folder`, and what lies there (below it too, with `below`). A step's
    // check then reads its own share, not the volume.
    std::expected<void, std::string> LoadPart(const fat::BlockDevice& device, std::uint64_t offset,
                                              const std::string& folder, bool below);

    // By drive path, matched as FAT matches names.
    std::optional<FoundEntry> Find(const std::string& drive_path) const;
    EntryKind KindOf(const std::string& drive_path) const;
    // As the reader reads it, named by the path asked for.
    std::optional<fat::FatEntry> Entry(const std::string& drive_path) const;

private:
    struct Item;
    void Put(const fat::FatEntry& entry);
    void Sort();
    const Item* FindItem(const std::string& drive_path) const;

    // By key hash, then in the order put, sorted after each load; the keys
    // in one arena, so that a volume of a million files costs no string
    // per entry.
    struct Item {
        std::size_t hash;
        std::string_view key;
        std::uint32_t size;  // FAT's sizes take 32 bits
        std::uint32_t first_cluster;
        std::uint32_t order;
        bool folder;
    };
    PathArena keys_;
    std::vector<Item> items_;
    std::string key_;  // reused
};

// Every file and folder of `expected` there, files at their size; the
// message names what is missing or short.
std::expected<void, std::string> CheckWritten(const DriveContents& contents,
                                              const DriveLayout& expected);

// The loader's files in the root and its code in the volume boot sector.
std::expected<void, std::string> CheckLoaderInstalled(const fat::BlockDevice& device,
                                                      std::uint64_t offset);

}  // namespace brinlo::linux_port
