// Views of a planned layout that both platforms read: the one key under
// which FAT takes two drive paths as the same, the drive-to-be as the
// loader will read it, and each step's share.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/build_plan.h"
#include "core/drive_layout.h"
#include "core/syslinux_config.h"

namespace brinlo {

// The one spelling of a drive path for every spelling FAT takes as the same
// ("/ISOLINUX/Menu.C32" and "/isolinux/menu.c32").
std::string DrivePathKey(std::string_view drive_path);

// Numbers (entries of a layout, as a rule) by the key of their drive path,
// for a few look-ups among many: a path's key is hashed as it is added,
// the folder's part once for the run of entries in it, and costs no
// string of its own. A look-up yields every number of the same hash; the
// caller checks the key.
class DrivePathTable {
public:
    explicit DrivePathTable(std::size_t expected);

    void Add(std::string_view drive_path, std::uint32_t number);

    // `each(number)` for every number whose key may be `key` (a DrivePathKey).
    template <class Each>
    void ForEach(std::string_view key, Each each) const {
        const std::uint32_t tag = Tag(std::hash<std::string_view>{}(key));
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = tag & mask; slots_[slot].second != 0; slot = (slot + 1) & mask) {
            if (slots_[slot].first == tag) each(slots_[slot].second - 1);
        }
    }

private:
    std::size_t Hash(std::string_view drive_path);
    void Put(std::uint32_t tag, std::uint32_t number);

    // The part of a hash kept: its place in any table up to 2^32 slots, so
    // that a table grows without the paths.
    static std::uint32_t Tag(std::size_t hash) { return static_cast<std::uint32_t>(hash); }

    // Tag, number + 1; 0 for none.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> slots_;
    std::size_t count_ = 0;
    std::string key_;              // the last folder's key, then the entry's
    std::string folder_;           // that folder's drive path
    std::size_t folder_size_ = 0;  // its key's length in key_
    bool folder_known_ = false;
};

// Reads a file of the drive-to-be from the source file the layout copies
// there; names match as FAT matches them, whatever their case.
DriveReader LayoutReader(const DriveLayout& layout);

// How the user names the file the layout copies to `drive_path`: its path
// in the source tree, `separator` between the names; the drive path itself
// where the layout copies no source there.
std::string SourceShown(const DriveLayout& layout, std::string_view drive_path, char separator);

// A source file read whole as the platform opens it for the copy: the one
// the walk saw (`seen`, at `size` bytes), or the reason, naming it.
using SourceFileRead = std::function<std::expected<std::string, std::string>(
    const std::filesystem::path& source, const SourceIdentity& seen, std::uint64_t size)>;

// The same through `read`, so that what the plan reads is what the copy
// will write; the first reason `read` gave is kept in `*failure`, and the
// file reads as missing.
DriveReader LayoutReader(const DriveLayout& layout, SourceFileRead read,
                         std::shared_ptr<std::string> failure);

// The part of `layout` that `step` writes: the file a file step copies, or
// the folder a folder step fills with everything below it and the folders
// made on the way to it.
DriveLayout StepLayout(const DriveLayout& layout, const Step& step);

// How many of the source's files that share holds, without copying it.
std::uint64_t StepFileCount(const DriveLayout& layout, const Step& step);

}  // namespace brinlo
