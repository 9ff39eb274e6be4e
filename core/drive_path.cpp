/*
 * Resolves drive paths the way the loader does. It splits both inputs into components on '/' or
 * '\', folds "." and "..", and rejoins them with single '/' separators. The folder helpers and the
 * extension test build on the same splitting.
 */
#include "core/drive_path.h"

#include <vector>

namespace brinlo {
namespace {

// Splits on '/' and '\' and drops the empty pieces that repeated
// separators leave; the loader's name mangling folds them the same way.
void AppendComponents(std::string_view path, std::vector<std::string>& parts) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        // A ".." with nothing left to drop is ignored, so "/a" then "../../c" gives "/c".
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsAbsolute(std::string_view name) {
    return !name.empty() && (name.front() == '/' || name.front() == '\\');
}

}  // namespace

std::string ResolveDrivePath(std::string_view folder, std::string_view name) {
    std::vector<std::string> parts;
    // An absolute name discards the folder: ("/a/b", "../c") gives "/a/c", while ("/a/b", "/c")
    // gives "/c".
    if (!IsAbsolute(name)) AppendComponents(folder, parts);
    AppendComponents(name, parts);
    std::string out;
    for (const std::string& part : parts) {
        out += '/';
        out += part;
    }
    // No components at all, as for ".." from the root, yields the root.
    return out.empty() ? "/" : out;
}

bool HasExtension(std::string_view path, std::string_view extension) {
    const std::size_t last = path.find_last_of("/\\");
    const std::string_view name = last == std::string_view::npos ? path : path.substr(last + 1);
    if (name.size() < extension.size()) return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (LowerAscii(tail[i]) != LowerAscii(extension[i])) return false;
    }
    return true;
}

std::string DriveFolder(std::string_view path) {
    const std::string resolved = ResolveDrivePath("/", path);
    const std::size_t slash = resolved.rfind('/');
    // The resolved path always starts with '/', so rfind never misses; a slash at position 0 means
    // the file sits in the root.
    return slash == 0 ? "/" : resolved.substr(0, slash);
}

std::string_view ResolvedDriveFolder(std::string_view resolved) {
    const std::size_t slash = resolved.rfind('/');
    // Input that holds no '/' is taken to lie in the root.
    return slash == 0 || slash == std::string_view::npos ? std::string_view("/")
                                                         : resolved.substr(0, slash);
}

}  // namespace brinlo
