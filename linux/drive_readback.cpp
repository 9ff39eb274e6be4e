#include "linux/drive_readback.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/text_format.h"
#include "core/translation.h"
#include "core/layout_views.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace {

// What the installer writes: the loader and, for 6.x, its core module.
constexpr const char* kLoaderFiles[] = {"/ldlinux.sys", "/ldlinux.c32"};
// The installer puts its name where the formatter put its own (bytes 3 to
// 10 of the boot sector), with its boot code behind the parameter block.
constexpr std::string_view kLoaderOemName = "SYSLINUX";

}  // namespace

std::expected<DriveContents, std::string> DriveContents::Read(const std::string& target,
                                                              std::uint64_t offset) {
    DriveContents contents;
    if (auto loaded = contents.Load(target, offset); !loaded) {
        return std::unexpected(loaded.error());
    }
    return contents;
}

std::expected<void, std::string> DriveContents::Load(const std::string& target,
                                                     std::uint64_t offset) {
    const auto volume = FatVolume::Open(target, offset);
    if (!volume) return std::unexpected(volume.error());
    const auto entries = volume->Walk();
    if (!entries) return std::unexpected(entries.error());
    entries_.clear();
    for (const FatEntry& entry : *entries) {
        entries_[DrivePathKey(entry.path)] = FoundEntry{entry.folder, entry.size};
    }
    return {};
}

std::optional<FoundEntry> DriveContents::Find(const std::string& drive_path) const {
    const auto found = entries_.find(DrivePathKey(drive_path));
    if (found == entries_.end()) return std::nullopt;
    return found->second;
}

EntryKind DriveContents::KindOf(const std::string& drive_path) const {
    const auto found = Find(drive_path);
    if (!found) return EntryKind::kNone;
    return found->folder ? EntryKind::kFolder : EntryKind::kFile;
}

std::expected<void, std::string> CheckWritten(const std::string& target, std::uint64_t offset,
                                              const DriveLayout& expected) {
    DriveContents contents;
    if (auto loaded = contents.Load(target, offset); !loaded) return loaded;
    return CheckWritten(contents, expected);
}

std::expected<void, std::string> CheckWritten(const DriveContents& contents,
                                              const DriveLayout& expected) {
    const std::vector<std::string> missing =
        MissingOrShort(expected, [&](const std::string& path) { return contents.Find(path); });
    if (missing.empty()) return {};
    return std::unexpected(DescribeMissing(missing));
}

std::expected<void, std::string> CheckLoaderInstalled(const std::string& target,
                                                      std::uint64_t offset) {
    const auto contents = DriveContents::Read(target, offset);
    if (!contents) return std::unexpected(contents.error());
    std::vector<std::string> missing;
    for (const char* file : kLoaderFiles) {
        const auto found = contents->Find(file);
        if (!found || found->folder || found->size == 0) missing.emplace_back(file);
    }
    if (!missing.empty()) {
        return std::unexpected(
            FormatText(Tr(texts::kLoaderFilesMissing), {{"list", NamedPaths(missing)}}));
    }
    const auto volume = FatVolume::Open(target, offset);
    const auto sector = volume ? volume->BootSector()
                               : std::expected<std::array<std::uint8_t, 512>, std::string>(
                                     std::unexpected(volume.error()));
    if (!sector) return std::unexpected(sector.error());
    if (std::memcmp(sector->data() + 3, kLoaderOemName.data(), kLoaderOemName.size()) != 0) {
        return std::unexpected(FormatText(Tr(texts::kLoaderNotInBootSector), {{"target", target}}));
    }
    return {};
}

std::expected<void, std::string> CompareContents(
    const std::string& target, std::uint64_t offset, const DriveLayout& layout,
    const std::function<void(std::uint64_t bytes, std::uint64_t files)>& progress) {
    const auto volume = FatVolume::Open(target, offset);
    if (!volume) return std::unexpected(volume.error());
    const auto walked = volume->Walk();
    if (!walked) return std::unexpected(walked.error());
    std::unordered_map<std::string, const FatEntry*> on_drive;
    for (const FatEntry& entry : *walked) on_drive[DrivePathKey(entry.path)] = &entry;

    std::vector<std::string> different;
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    std::vector<char> expected;
    for (const DriveEntry& entry : layout.entries) {
        if (entry.folder || entry.source.empty()) continue;
        const auto found = on_drive.find(DrivePathKey(entry.drive_path));
        std::ifstream source(entry.source, std::ios::binary);
        bool same = found != on_drive.end() && source.good();
        if (same) {
            const auto read =
                volume->ReadFile(*found->second, [&](std::span<const std::uint8_t> chunk) {
                    if (!same) return;
                    expected.resize(chunk.size());
                    source.read(expected.data(), static_cast<std::streamsize>(chunk.size()));
                    same = source.gcount() == static_cast<std::streamsize>(chunk.size()) &&
                           std::memcmp(expected.data(), chunk.data(), chunk.size()) == 0;
                    bytes += chunk.size();
                    progress(bytes, files);
                });
            // Nothing may be left in the source once the drive's copy ends.
            same = same && read.has_value() && source.peek() == std::char_traits<char>::eof();
        }
        if (!same) different.push_back(entry.drive_path);
        progress(bytes, ++files);
    }
    if (different.empty()) return {};
    return std::unexpected(
        FormatText(Tr(texts::kContentDiffers), {{"list", NamedPaths(different)}}));
}

}  // namespace brinlo::linux_port
