// What the steps write, as the drive will hold it: every folder and file
// with its path on the drive, walked once from the source tree through the
// platform's walk, and every reason the tree cannot be copied to a FAT
// drive as it stands.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/build_plan.h"
#include "core/fat_names.h"
#include "core/source_walk.h"

namespace brinlo {

// Text kept for as long as its owner lives, in chunks that never move, so
// views of it stay good while more is added: a layout of a million files
// costs no allocation per path.
class PathArena {
public:
    template <class Char>
    std::basic_string_view<Char> Keep(std::basic_string_view<Char> text) {
        if (text.empty()) return {};
        char* at = Room(text.size() * sizeof(Char), alignof(Char));
        std::memcpy(at, text.data(), text.size() * sizeof(Char));
        return {reinterpret_cast<const Char*>(at), text.size()};
    }

private:
    char* Room(std::size_t bytes, std::size_t align);

    std::vector<std::unique_ptr<char[]>> chunks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

// A source path in the system's own form (wide on Windows).
using SourceText = std::basic_string_view<std::filesystem::path::value_type>;

// Views of text its layout keeps (or, made by hand, the process).
struct DriveEntry {
    std::string_view drive_path;  // "/els/server/a/b.txt": '/'-separated UTF-8
    // Relative to the layout's source root, or absolute for a file from
    // elsewhere (a module of this machine's loader); DriveLayout::SourceOf
    // gives the path. Empty for the files the tools add and for folders
    // that only hold others, such as /els.
    SourceText source_tail;
    bool folder = false;
    std::uint64_t size = 0;
    // The source's modification time as the walk's one stat gave it, so that
    // the writer need not ask again; both 0 where the walk did not read it.
    std::int64_t modified_seconds = 0;
    std::uint32_t modified_nanoseconds = 0;
    // The file the walk saw, which the copy must open and no other.
    SourceIdentity identity{};
};

// An entry whose text lives as long as the process: for the few files a
// run adds by hand (the loader's modules, the EFI files), never the tree's.
DriveEntry MakeDriveEntry(std::string_view drive_path, const std::filesystem::path& source,
                          bool folder, std::uint64_t size);

enum class TreeFaultKind {
    kMissingPart,
    kBadName,
    kClash,
    kTooLarge,
    kPathTooLong,
    kNotFileOrFolder,
    kUnreadable,
    kLinkOutside,  // a link that leads out of the source tree, while refused
};

struct TreeFault {
    TreeFaultKind kind;
    // Relative to the source tree and '/'-separated, e.g. "server/a:b.txt";
    // a drive path ("/ldlinux.sys") where the item has no source.
    std::string path;
    std::string other;  // for a clash, the name `path` collides with; for a link, where it leads
    NameFault name_fault = NameFault::kNone;
};

// Paths in messages as the platform's users write them: "server/a.txt" and
// "/ldlinux.sys" on Linux; "server\a.txt" and "F:\ldlinux.sys" on Windows.
struct PathStyle {
    char separator = '/';
    std::string drive_prefix;  // put before a drive path, e.g. "F:"
};

struct LayoutRules {
    // Drive path and size of each file the tools add, e.g. {"/ldlinux.sys", 65536}.
    std::vector<std::pair<std::string, std::uint64_t>> added_files;
    bool require_utf8 = true;
    // 0: no limit. On Windows 259, counted on drive_prefix plus the
    // backslashed drive path and on the source's absolute path.
    std::size_t max_path_units = 0;
    std::string drive_prefix;  // "F:"
    // A link whose target lies outside the source tree is a fault, so no
    // file from elsewhere on the machine lands on the drive unasked.
    bool refuse_outside_links = false;
    // How a refusal shows the faults' paths.
    PathStyle shown_paths;
};

struct DriveLayout {
    // Each folder before its contents, folders made on the way (such as
    // /els) included, the root not. Within a copied folder, directory order.
    std::vector<DriveEntry> entries;
    // What the steps copy from the source tree; the tools' files not counted.
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t links_followed = 0;  // symbolic links to files and folders
    std::vector<TreeFault> faults;
    // What the entries' relative sources are relative to.
    std::filesystem::path source_root;
    // The entries' text, shared with the layouts cut from this one.
    std::shared_ptr<PathArena> text = std::make_shared<PathArena>();

    std::filesystem::path SourceOf(const DriveEntry& entry) const {
        if (entry.source_tail.empty()) return {};
        return source_root / std::filesystem::path(entry.source_tail);
    }
};

// Source parts the steps name but the tree lacks are faults and are not
// walked. Symbolic links to files and folders are followed, those leading
// out of the tree only unless `rules.refuse_outside_links`. Everything
// known of the tree comes from `walk`.
DriveLayout PlanDriveLayout(const std::filesystem::path& source_root, SourceWalk& walk,
                            const std::vector<Step>& steps, const LayoutRules& rules);

}  // namespace brinlo
