#include "linux/content_compare.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/layout_views.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "linux/drive_readback.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {

namespace {

// The target's copy of a file against the source's pieces as they come;
// false at the first byte that differs, or where one ends first.
bool SameAsPulled(const fat::FatVolume& volume, const fat::FatEntry& found, SourcePull& pull,
                  const std::function<void(std::uint64_t)>& compared) {
    SourcePiece piece;
    std::uint64_t used = 0;
    bool same = true;
    const auto left = [&] { return piece.bytes.size() + piece.zeros - used; };
    // A source that could not be read to its end is not the same.
    bool unread = false;
    const auto next = [&] {
        auto pulled = pull.Next();
        unread = unread || !pulled;
        if (!pulled || !*pulled) return false;
        piece = **pulled;
        used = 0;
        return true;
    };
    const auto read = volume.ReadFile(found, [&](std::span<const std::uint8_t> chunk) {
        while (same && !chunk.empty()) {
            if (left() == 0 && !next()) {
                same = false;
                break;
            }
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left(), chunk.size()));
            if (used < piece.bytes.size()) {
                same = std::memcmp(piece.bytes.data() + used, chunk.data(), n) == 0;
            } else {
                same = std::all_of(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n),
                                   [](std::uint8_t byte) { return byte == 0; });
            }
            used += n;
            compared(n);
            chunk = chunk.subspan(n);
        }
    });
    // Nothing may be left in the source once the drive's copy ends.
    while (same && read && (left() > 0 || next())) same = left() == 0;
    return same && !unread && read.has_value();
}

}  // namespace

std::expected<void, std::string> CompareContents(
    const fat::BlockDevice& device, std::uint64_t offset, const DriveLayout& layout,
    const std::function<void(std::uint64_t bytes, std::uint64_t files)>& progress, HeldSeat feed,
    StopCheck stop) {
    // By path, as the comparison always opened its sources: what it asks
    // is whether the bytes there are the drive's. Told first, the sources
    // are read while the drive's folders are.
    if (!feed) feed = HeldSeat::Alone();
    feed.Expect(LayoutFiles(layout, 0, false));
    // One record a file, not the walk's list and a map of strings.
    const auto volume = fat::FatVolume::Open(device, offset);
    if (!volume) return std::unexpected(volume.error());
    DriveContents on_drive;
    if (auto loaded = on_drive.Load(*volume); !loaded) return loaded;

    std::vector<std::string> different;
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    for (const DriveEntry& entry : layout.entries) {
        if (entry.folder || entry.source_tail.empty()) continue;
        std::string path(entry.drive_path);
        const std::optional<fat::FatEntry> found = on_drive.Entry(path);
        SourcePull pull = feed.PullAny(layout.SourceOf(entry), SourceIdentity{}, entry.size, stop);
        const bool same = found && SameAsPulled(*volume, *found, pull, [&](std::uint64_t n) {
                              bytes += n;
                              progress(bytes, files);
                          });
        if (!same) different.push_back(std::move(path));
        progress(bytes, ++files);
    }
    if (different.empty()) return {};
    return std::unexpected(
        FormatText(Tr(texts::kContentDiffers), {{"list", NamedPaths(different)}}));
}

}  // namespace brinlo::linux_port
