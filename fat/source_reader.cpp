/*
 * Gives an entry's FAT timestamp. A file with a stored modification time from the walk uses that
 * time. Any other entry has its source below `root` put to the inspector. In that case a file
 * whose size no longer matches the planned size is refused, with words built by SourceChangedText.
 */
#include "fat/source_reader.h"

#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"

namespace brinlo::fat {

std::string SourceChangedText(const std::filesystem::path& source, std::uint64_t planned,
                              std::uint64_t now) {
    return FormatText(Tr(texts::kFatSourceChanged), {{"path", source.string()},
                                                     {"planned", std::to_string(planned)},
                                                     {"now", std::to_string(now)}});
}

std::expected<FatTime, std::string> SourceTime(const DriveEntry& entry,
                                               const std::filesystem::path& root,
                                               const SourceInspector& inspect) {
    // Folders always go to the inspector. So does a file whose stored seconds and nanoseconds are
    // both zero, since zero in both is taken as no time from the walk.
    if (!entry.folder && (entry.modified_seconds != 0 || entry.modified_nanoseconds != 0)) {
        return ToFatTime(static_cast<std::time_t>(entry.modified_seconds),
                         static_cast<long>(entry.modified_nanoseconds));
    }
    // Made only here: a tree of many files has the time of each from the walk.
    const std::filesystem::path source = entry.source_tail.empty()
                                             ? std::filesystem::path{}
                                             : root / std::filesystem::path(entry.source_tail);
    // An empty source_tail gives an empty path, which is handed to the inspector as it stands.
    const auto facts = inspect(source);
    if (!facts) return std::unexpected(facts.error());
    // Folders skip the size check. For example, a file planned at 4096 bytes that the inspector
    // now finds at 5000 is refused, and both numbers go into the text.
    if (!entry.folder && facts->size != entry.size) {
        return std::unexpected(SourceChangedText(source, entry.size, facts->size));
    }
    return ToFatTime(static_cast<std::time_t>(facts->seconds), facts->nanoseconds);
}

}  // namespace brinlo::fat
