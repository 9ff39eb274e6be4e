/*
 * Answers a source walk's questions from the real file system, using the error-code forms of
 * std::filesystem calls. Look classifies one path, List hands each entry of a folder to a visitor,
 * and Resolve gives a path's canonical form. FileInfo and Followed fill in size, readability and
 * link status for files and link targets.
 */
#include "win32/source_walk.h"

#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "core/utf8.h"

namespace brinlo::win32 {
namespace fs = std::filesystem;
namespace {

// What a status or the listing called a file: its size, and whether it opens.
SourceInfo FileInfo(const fs::path& path, bool link) {
    std::error_code error;
    // Fails as "not supported" for a pipe, a device or a socket.
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) return {.kind = KindOfFailure(error), .link = link};
    // Readability means only that the file opens for binary reading; no bytes are read.
    const std::ifstream in(path, std::ios::binary);
    return {.kind = SourceKind::kFile, .link = link, .size = size, .readable = in.is_open()};
}

// What a link leads to.
SourceInfo Followed(const fs::path& path) {
    std::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    if (error) return {.kind = KindOfFailure(error), .link = true};
    if (type == fs::file_type::directory) return {.kind = SourceKind::kFolder, .link = true};
    if (type != fs::file_type::regular) return {.kind = SourceKind::kOther, .link = true};
    return FileInfo(path, true);
}

}  // namespace

SourceInfo DiskWalk::Look(const fs::path& path) {
    std::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    // A part that is there but cannot be asked about is unreadable, not missing.
    if (error) {
        const SourceKind kind = KindOfFailure(error);
        return {.kind = kind == SourceKind::kGone ? kind : SourceKind::kUnreadable};
    }
    std::error_code link_error;
    // status follows links but symlink_status does not, so this tells whether the path itself is a
    // link, while type describes what it leads to.
    const bool link = fs::is_symlink(fs::symlink_status(path, link_error));
    if (type == fs::file_type::directory) return {.kind = SourceKind::kFolder, .link = link};
    if (type != fs::file_type::regular) return {.kind = SourceKind::kOther, .link = link};
    SourceInfo info = FileInfo(path, link);
    // A regular file whose size cannot be read counts as unreadable here, whatever KindOfFailure
    // said.
    if (info.kind != SourceKind::kFile) info.kind = SourceKind::kUnreadable;
    return info;
}

bool DiskWalk::List(const fs::path& folder, const Visit& visit) {
    std::error_code error;
    // The loop stops at the first iteration error, which the result reports; entries already
    // visited stay visited.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        const std::wstring& native = entry.path().native();
        // The name is what follows the last backslash or slash; with neither, npos + 1 wraps to 0
        // and the whole path is taken.
        const std::string name =
            Utf8OfUtf16(std::wstring_view(native).substr(native.find_last_of(L"\\/") + 1));
        ListedEntry listed{name, entry.path(), {}};
        std::error_code type_error;
        const bool link = entry.is_symlink(type_error);
        bool folder_entry = false;
        // A link is not asked here whether it is a folder; Followed classifies its target instead.
        if (!type_error && !link) folder_entry = entry.is_directory(type_error);
        if (type_error) {
            listed.info.kind = KindOfFailure(type_error);
        } else if (folder_entry) {
            listed.info.kind = SourceKind::kFolder;
        } else {
            listed.info = link ? Followed(entry.path()) : FileInfo(entry.path(), false);
        }
        visit(listed);
    }
    return !error;
}

std::optional<fs::path> DiskWalk::Resolve(const fs::path& path) {
    std::error_code error;
    fs::path target = fs::canonical(path, error);
    if (error) return std::nullopt;
    return target;
}

}  // namespace brinlo::win32
