#include "core/drive_layout.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>

#include "core/utf8.h"

namespace brinlo {
namespace fs = std::filesystem;
namespace {

constexpr std::uint64_t kFatFileLimit = std::uint64_t{1} << 32;
constexpr std::size_t kMaxNameUnits = 255;
// Links to folders followed in one chain before the walk stops trusting it.
constexpr int kMaxFolderLinks = 16;

// A name as UTF-8 whatever the platform's own form: Linux gives bytes, kept
// as they are; Windows gives UTF-16, where a lone surrogate turns into bytes
// no strict decoder accepts.
[[maybe_unused]] std::string ToUtf8(const std::string& native) { return native; }
[[maybe_unused]] std::string ToUtf8(const std::wstring& native) {
    std::string out;
    for (std::size_t i = 0; i < native.size(); ++i) {
        auto code = static_cast<char32_t>(native[i]);
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < native.size()) {
            const auto low = static_cast<char32_t>(native[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        AppendUtf8(out, code);
    }
    return out;
}

// What a path takes against Windows' limit, in UTF-16 units.
[[maybe_unused]] std::size_t NativeUnits(const std::string& native) { return Utf16Units(native); }
[[maybe_unused]] std::size_t NativeUnits(const std::wstring& native) { return native.size(); }

fs::path FromUtf8(std::string_view text) {
    std::u8string bytes;
    bytes.reserve(text.size());
    for (const char c : text) bytes.push_back(static_cast<char8_t>(c));
    return fs::path(bytes).make_preferred();
}

std::string LastPart(std::string_view path) {
    return std::string(path.substr(path.rfind('/') + 1));
}

std::string ParentPart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string{} : std::string(path.substr(0, slash));
}

std::string WithoutTrailingSlash(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// Whether `outer` is `inner` or one of its parents; both canonical.
bool Contains(const fs::path& outer, const fs::path& inner) {
    return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first ==
           outer.end();
}

bool CanRead(const fs::path& file) {
    const std::ifstream in(file, std::ios::binary);
    return in.is_open();
}

bool IsGone(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory ||
           error == std::errc::too_many_symbolic_link_levels;
}

class Planner {
public:
    Planner(const fs::path& source_root, const LayoutRules& rules) : rules_(rules) {
        std::error_code ignored;
        root_ = fs::absolute(source_root, ignored);
        if (root_.empty()) root_ = source_root;
    }

    DriveLayout Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            switch (step.kind) {
                case StepKind::kCopyFile:
                    CopyFile(step);
                    break;
                case StepKind::kCopyFolder:
                    CopyFolder(step);
                    break;
                case StepKind::kInstallLoader:
                    break;
            }
        }
        for (const auto& [drive_path, size] : rules_.added_files) AddToolFile(drive_path, size);
        return std::move(layout_);
    }

private:
    // A folder being walked: where it is, and what it becomes on the drive.
    struct Folder {
        fs::path source;
        std::string shown;  // source-relative
        std::string drive;  // "" for the root
        int links = 0;      // folder links followed to get here
        bool too_long = false;
    };

    struct Claim {
        std::string shown;
        std::string drive_path;
        bool folder = false;
    };

    enum class Placed { kNew, kSameFolder, kClash };

    void Fault(TreeFaultKind kind, const std::string& path, std::string other = {},
               NameFault name_fault = NameFault::kNone) {
        // A file some step copies alone is met again in its folder's walk.
        if (!reported_.emplace(kind, path).second) return;
        layout_.faults.push_back({kind, path, std::move(other), name_fault});
    }

    NameFault NameFaultOf(std::string_view name) const {
        const NameFault fault = CheckFatName(name);
        if (fault != NameFault::kNotUtf8 || rules_.require_utf8) return fault;
        return Utf16Units(name) > kMaxNameUnits ? NameFault::kTooLong : NameFault::kNone;
    }

    bool PathTooLong(const std::string& drive_path, const fs::path& source) const {
        const std::size_t limit = rules_.max_path_units;
        if (limit == 0) return false;
        // A backslash takes as much room as the '/' it stands for.
        if (Utf16Units(rules_.drive_prefix) + Utf16Units(drive_path) > limit) return true;
        return !source.empty() && NativeUnits(source.native()) > limit;
    }

    // The checks every item gets; says whether its path is too long, so
    // that only the outermost such folder is reported.
    bool CheckItem(const std::string& name, const std::string& shown, const std::string& drive_path,
                   const fs::path& source, bool parent_too_long) {
        if (const NameFault fault = NameFaultOf(name); fault != NameFault::kNone) {
            Fault(TreeFaultKind::kBadName, shown, {}, fault);
        }
        const bool too_long = PathTooLong(drive_path, source);
        if (too_long && !parent_too_long) Fault(TreeFaultKind::kPathTooLong, shown);
        return too_long;
    }

    // Claims the name in its drive folder. A folder that two steps fill
    // is the same folder, not a clash. A tool's file is named second, so
    // the fault's path is the one the user can rename.
    Placed Place(const std::string& parent, const std::string& name, const std::string& drive_path,
                 const std::string& shown, bool folder, bool tool_file = false) {
        auto& names = names_[parent];
        const auto [it, added] =
            names.try_emplace(FatCompareKey(name), Claim{shown, drive_path, folder});
        if (added) return Placed::kNew;
        const Claim& first = it->second;
        if (folder && first.folder && first.drive_path == drive_path) return Placed::kSameFolder;
        if (tool_file) {
            Fault(TreeFaultKind::kClash, first.shown, shown);
        } else {
            Fault(TreeFaultKind::kClash, shown, first.shown);
        }
        return Placed::kClash;
    }

    bool AddFolder(const std::string& parent, const std::string& name, const fs::path& source,
                   const std::string& shown, bool parent_too_long) {
        const std::string drive_path = parent + "/" + name;
        const bool too_long = CheckItem(name, shown, drive_path, source, parent_too_long);
        if (Place(parent, name, drive_path, shown, true) == Placed::kSameFolder) {
            DriveEntry& existing = layout_.entries[folders_.at(drive_path)];
            if (existing.source.empty()) existing.source = source;
        } else {
            folders_.emplace(drive_path, layout_.entries.size());
            layout_.entries.push_back({drive_path, source, true, 0});
        }
        return too_long;
    }

    // Folders a target names that no step copies from the source, such as /els.
    void EnsureFolders(const std::string& drive_folder) {
        for (std::size_t end = drive_folder.find('/', 1); !drive_folder.empty();
             end = drive_folder.find('/', end + 1)) {
            const std::string path = drive_folder.substr(0, end);
            if (!folders_.contains(path))
                AddFolder(ParentPart(path), LastPart(path), {}, path, false);
            if (end == std::string::npos) break;
        }
    }

    void AddFile(const std::string& parent, const std::string& name, const fs::path& source,
                 const std::string& shown, std::uint64_t size, bool parent_too_long) {
        const std::string drive_path = parent + "/" + name;
        CheckItem(name, shown, drive_path, source, parent_too_long);
        Place(parent, name, drive_path, shown, false);
        if (size >= kFatFileLimit) Fault(TreeFaultKind::kTooLarge, shown);
        if (!CanRead(source)) Fault(TreeFaultKind::kUnreadable, shown);
        layout_.entries.push_back({drive_path, source, false, size});
        ++layout_.files;
        layout_.bytes += size;
    }

    void AddToolFile(const std::string& drive_path, std::uint64_t size) {
        const std::string parent = ParentPart(drive_path);
        const std::string name = LastPart(drive_path);
        EnsureFolders(parent);
        CheckItem(name, drive_path, drive_path, {}, false);
        Place(parent, name, drive_path, drive_path, false, true);
        layout_.entries.push_back({drive_path, {}, false, size});
    }

    // A part the steps name must be there as the kind they copy.
    std::optional<fs::path> SourcePart(const Step& step, fs::file_type kind) {
        const fs::path source = root_ / FromUtf8(step.source);
        std::error_code error;
        const fs::file_status status = fs::status(source, error);
        if (status.type() == kind) {
            std::error_code link_error;
            const bool link = fs::is_symlink(fs::symlink_status(source, link_error));
            if (link && !LinkAllowed(source, step.source)) return std::nullopt;
            return source;
        }
        if (error && !IsGone(error)) {
            Fault(TreeFaultKind::kUnreadable, step.source);
        } else {
            Fault(TreeFaultKind::kMissingPart, step.source);
        }
        return std::nullopt;
    }

    void CopyFile(const Step& step) {
        const auto source = SourcePart(step, fs::file_type::regular);
        if (!source) return;
        std::error_code error;
        const std::uintmax_t size = fs::file_size(*source, error);
        if (error) {
            Fault(TreeFaultKind::kUnreadable, step.source);
            return;
        }
        const bool into_folder = step.target.ends_with('/');
        const std::string folder =
            into_folder ? WithoutTrailingSlash(step.target) : ParentPart(step.target);
        EnsureFolders(folder);
        AddFile(folder, into_folder ? LastPart(step.source) : LastPart(step.target), *source,
                step.source, size, false);
    }

    void CopyFolder(const Step& step) {
        const auto source = SourcePart(step, fs::file_type::directory);
        if (!source) return;
        std::error_code error;
        const int links = fs::is_symlink(fs::symlink_status(*source, error)) ? 1 : 0;
        const std::string drive = WithoutTrailingSlash(step.target);
        bool too_long = false;
        if (!drive.empty()) {
            EnsureFolders(ParentPart(drive));
            too_long = AddFolder(ParentPart(drive), LastPart(drive), *source, step.source, false);
        }
        Walk({*source, step.source, drive, links, too_long});
    }

    void Walk(const Folder& folder) {
        chain_.push_back({folder.source, std::nullopt});
        std::error_code error;
        for (fs::directory_iterator it(folder.source, error), end; !error && it != end;
             it.increment(error)) {
            Visit(*it, folder);
        }
        if (error) Fault(TreeFaultKind::kUnreadable, folder.shown);
        chain_.pop_back();
    }

    void Visit(const fs::directory_entry& entry, const Folder& parent) {
        const std::string name = ToUtf8(entry.path().filename().native());
        const std::string shown = parent.shown + "/" + name;
        // Where the listing gives the type, as on Linux, a folder costs no
        // stat and a file the one that gives its size; a link costs one more.
        std::error_code error;
        const bool link = entry.is_symlink(error);
        fs::file_type type = fs::file_type::none;
        if (!error) {
            if (link) {
                type = fs::status(entry.path(), error).type();
            } else if (entry.is_directory(error)) {
                type = fs::file_type::directory;
            } else if (!error) {
                type = fs::file_type::unknown;  // the size query tells a file
            }
        }
        if (error) {
            Fault(IsGone(error) ? TreeFaultKind::kNotFileOrFolder : TreeFaultKind::kUnreadable,
                  shown);
            return;
        }
        if (link && !LinkAllowed(entry.path(), shown)) return;
        if (type == fs::file_type::directory) {
            const int links = parent.links + (link ? 1 : 0);
            if (link && (links > kMaxFolderLinks || LeadsBack(entry.path()))) {
                Fault(TreeFaultKind::kNotFileOrFolder, shown);
                return;
            }
            const bool too_long =
                AddFolder(parent.drive, name, entry.path(), shown, parent.too_long);
            Walk({entry.path(), shown, parent.drive + "/" + name, links, too_long});
        } else if (type == fs::file_type::regular || type == fs::file_type::unknown) {
            // Fails as "not supported" for a pipe, a device or a socket.
            const std::uintmax_t size = entry.file_size(error);
            if (error) {
                Fault(error == std::errc::not_supported || IsGone(error)
                          ? TreeFaultKind::kNotFileOrFolder
                          : TreeFaultKind::kUnreadable,
                      shown);
                return;
            }
            AddFile(parent.drive, name, entry.path(), shown, size, parent.too_long);
        } else {
            Fault(TreeFaultKind::kNotFileOrFolder, shown);
        }
    }

    // A link is followed when it stays in the tree or the rules allow it;
    // each followed one is counted for the summary.
    bool LinkAllowed(const fs::path& link, const std::string& shown) {
        if (rules_.refuse_outside_links) {
            std::error_code error;
            if (!canonical_root_) {
                canonical_root_ = fs::canonical(root_, error);
                if (error) canonical_root_ = root_;
            }
            const fs::path target = fs::canonical(link, error);
            if (!error && !Contains(*canonical_root_, target)) {
                Fault(TreeFaultKind::kLinkOutside, shown, ToUtf8(target.native()));
                return false;
            }
        }
        ++layout_.links_followed;
        return true;
    }

    // Whether a folder link points at a folder the walk is inside of, which
    // would copy it into itself without end.
    bool LeadsBack(const fs::path& link) {
        std::error_code error;
        const fs::path target = fs::canonical(link, error);
        if (error) return true;
        for (ChainLink& walked : chain_) {
            if (!walked.canonical) {
                walked.canonical = fs::canonical(walked.path, error);
                if (error) walked.canonical = fs::path{};
            }
            if (Contains(target, *walked.canonical)) return true;
        }
        return false;
    }

    struct ChainLink {
        fs::path path;
        std::optional<fs::path> canonical;  // worked out when a link needs it
    };

    fs::path root_;
    const LayoutRules& rules_;
    DriveLayout layout_;
    // Per drive folder ("" for the root): compare key to the name's claim.
    std::unordered_map<std::string, std::unordered_map<std::string, Claim>> names_;
    std::unordered_map<std::string, std::size_t> folders_;  // drive path to entry index
    std::set<std::pair<TreeFaultKind, std::string>> reported_;
    std::vector<ChainLink> chain_;  // the folders the walk is inside of
    std::optional<fs::path> canonical_root_;  // worked out when a link needs it
};

}  // namespace

DriveLayout PlanDriveLayout(const fs::path& source_root, const std::vector<Step>& steps,
                            const LayoutRules& rules) {
    return Planner(source_root, rules).Run(steps);
}

}  // namespace brinlo
