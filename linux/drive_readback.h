// What the target holds, read straight from its FAT with the in-process
// reader, so no check rests on what the copying tools said.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/drive_layout.h"
#include "core/fault_messages.h"
#include "core/target_fit.h"
#include "linux/fat_reader.h"

namespace brinlo::linux_port {

class DriveContents {
public:
    // Walks the whole volume once; the reader's reason when it cannot.
    static std::expected<DriveContents, std::string> Read(const std::string& target,
                                                          std::uint64_t offset);
    // The same into this object, replacing what it held.
    std::expected<void, std::string> Load(const std::string& target, std::uint64_t offset);

    // By drive path, matched as FAT matches names.
    std::optional<FoundEntry> Find(const std::string& drive_path) const;
    EntryKind KindOf(const std::string& drive_path) const;

private:
    std::unordered_map<std::string, FoundEntry> entries_;
};

// Every file and folder of `expected` there, files at their size; the
// message names what is missing or short.
// `offset` is where the volume starts in `target`.
std::expected<void, std::string> CheckWritten(const std::string& target, std::uint64_t offset,
                                              const DriveLayout& expected);
// The same against contents read before, for a volume nothing has changed since.
std::expected<void, std::string> CheckWritten(const DriveContents& contents,
                                              const DriveLayout& expected);

// The loader's files in the root and its code in the volume boot sector.
std::expected<void, std::string> CheckLoaderInstalled(const std::string& target,
                                                      std::uint64_t offset);

// Every copied file's bytes on the target against its source; `progress`
// hears the bytes compared so far.
std::expected<void, std::string> CompareContents(
    const std::string& target, std::uint64_t offset, const DriveLayout& layout,
    const std::function<void(std::uint64_t bytes, std::uint64_t files)>& progress);

}  // namespace brinlo::linux_port
