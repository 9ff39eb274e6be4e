#include "win32/copied_layout.h"

#include <string_view>
#include <unordered_set>

namespace brinlo::win32 {
namespace {

// Every folder that holds a file at some depth, by drive path. The tools'
// own files count: the root holds them, and the root is never a folder
// of the layout. Views of the layout's text.
std::unordered_set<std::string_view> FoldersWithFiles(const DriveLayout& layout) {
    std::unordered_set<std::string_view> holding;
    for (const DriveEntry& entry : layout.entries) {
        if (entry.folder) continue;
        std::string_view path = entry.drive_path;
        for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
             slash = path.rfind('/')) {
            path = path.substr(0, slash);
            if (!holding.emplace(path).second) break;  // the rest are in already
        }
    }
    return holding;
}

bool InsideAny(std::string_view path, const std::unordered_set<std::string_view>& folders) {
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = path.rfind('/')) {
        path = path.substr(0, slash);
        if (folders.contains(path)) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> FoldersLeftOut(const DriveLayout& layout) {
    const auto holding = FoldersWithFiles(layout);
    std::vector<std::string> left_out;
    std::unordered_set<std::string_view> listed;
    for (const DriveEntry& entry : layout.entries) {
        if (!entry.folder || holding.contains(entry.drive_path)) continue;
        listed.insert(entry.drive_path);
        // Folders come before their contents, so an outer one is in already.
        if (!InsideAny(entry.drive_path, listed)) left_out.emplace_back(entry.drive_path);
    }
    return left_out;
}

DriveLayout AsCopied(const DriveLayout& layout) {
    const auto holding = FoldersWithFiles(layout);
    DriveLayout copied = layout;
    std::erase_if(copied.entries, [&](const DriveEntry& entry) {
        return entry.folder && !holding.contains(entry.drive_path);
    });
    return copied;
}

}  // namespace brinlo::win32
