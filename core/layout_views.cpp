#include "core/layout_views.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "core/fat_names.h"

namespace brinlo {
namespace {

std::string Folder(std::string target) {
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    return target;
}

// Where a file step's file lands: a target ending in '/' keeps the name.
std::string FileDestination(const Step& step) {
    if (!step.target.ends_with('/')) return step.target;
    const std::size_t slash = step.source.rfind('/');
    return step.target + step.source.substr(slash == std::string::npos ? 0 : slash + 1);
}

std::string PathKey(std::string_view drive_path) { return DrivePathKey(drive_path); }

}  // namespace

std::string DrivePathKey(std::string_view drive_path) {
    std::string key;
    std::size_t start = 0;
    while (start < drive_path.size()) {
        const std::size_t end = std::min(drive_path.find('/', start), drive_path.size());
        if (end > start) {
            key.push_back('/');
            key.append(FatCompareKey(drive_path.substr(start, end - start)));
        }
        start = end + 1;
    }
    return key.empty() ? "/" : key;
}

DriveReader LayoutReader(const DriveLayout& layout) {
    auto sources = std::make_shared<std::unordered_map<std::string, std::filesystem::path>>();
    for (const DriveEntry& entry : layout.entries) {
        if (!entry.folder && !entry.source.empty()) {
            (*sources)[PathKey(entry.drive_path)] = entry.source;
        }
    }
    return [sources](const std::string& drive_path) -> std::optional<std::string> {
        const auto found = sources->find(PathKey(drive_path));
        if (found == sources->end()) return std::nullopt;
        std::ifstream in(found->second, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
}

// The layout spells every drive path from a step's target, so a step's
// share is found by plain comparison; no per-entry folding is needed.
DriveLayout StepLayout(const DriveLayout& layout, const Step& step) {
    DriveLayout part;
    const auto keep = [&](const DriveEntry& entry) { part.entries.push_back(entry); };
    if (step.kind == StepKind::kCopyFile) {
        const std::string destination = FileDestination(step);
        for (const DriveEntry& entry : layout.entries) {
            if (!entry.folder && entry.drive_path == destination) keep(entry);
        }
    } else if (step.kind == StepKind::kCopyFolder) {
        const std::string folder = Folder(step.target);
        const auto below = [](std::string_view path, std::string_view above) {
            return path.size() > above.size() && path.starts_with(above) &&
                   path[above.size()] == '/';
        };
        for (const DriveEntry& entry : layout.entries) {
            const std::string_view path = entry.drive_path;
            const bool inside = below(path, folder);
            const bool on_the_way = entry.folder && (folder == path || below(folder, path));
            if (inside || on_the_way) keep(entry);
        }
    }
    for (const DriveEntry& entry : part.entries) {
        if (entry.folder || entry.source.empty()) continue;
        ++part.files;
        part.bytes += entry.size;
    }
    return part;
}

}  // namespace brinlo
