#include "win32/source_overlap.h"

#include "core/text_format.h"
#include "win32/utf8.h"
#include "win32/volume_identity.h"
#include "win32/win32_texts.h"

namespace brinlo::win32 {

std::expected<void, std::string> CheckApart(const DriveDesignation& drive,
                                            const std::filesystem::path& source,
                                            const DriveLayout& layout) {
    const auto root = IdentityOf(Widen(drive.root()));
    if (!root) return {};
    const auto refuse = [&](std::string_view text, const std::filesystem::path& folder) {
        return std::unexpected(
            FormatText(text, {{"drive", drive.text()}, {"folder", Narrow(folder.wstring())}}));
    };
    // The source on the drive: the drive's root is the source or above it.
    std::filesystem::path above = FinalFolderPath(source.wstring());
    for (;;) {
        if (IdentityOf(above.wstring()) == root) return refuse(texts::kSourceOnDrive, source);
        if (above == above.parent_path() || !above.has_relative_path()) break;
        above = above.parent_path();
    }
    // The drive inside the source: its root is one of the folders copied.
    for (const DriveEntry& entry : layout.entries) {
        if (!entry.folder || entry.source_tail.empty()) continue;
        const std::filesystem::path folder = layout.SourceOf(entry);
        if (IdentityOf(folder.wstring()) == root) return refuse(texts::kDriveInSource, folder);
    }
    return {};
}

}  // namespace brinlo::win32
