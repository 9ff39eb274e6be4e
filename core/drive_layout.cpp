#include "core/drive_layout.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <type_traits>
#include <unordered_map>

#include "core/utf8.h"

namespace brinlo {
namespace fs = std::filesystem;
namespace {

constexpr std::uint64_t kFatFileLimit = std::uint64_t{1} << 32;
constexpr std::size_t kMaxNameUnits = 255;
// Links to folders followed in one chain before the walk stops trusting it.
constexpr int kMaxFolderLinks = 16;
// Entries the layout has room for beyond the tree's: the loader's files.
constexpr std::size_t kRoomForPlacedFiles = 64;

// A path as UTF-8 whatever the platform's own form: Linux gives bytes,
// kept as they are; Windows gives UTF-16.
[[maybe_unused]] std::string ToUtf8(std::string_view native) { return std::string(native); }
[[maybe_unused]] std::string ToUtf8(std::wstring_view native) { return Utf8OfUtf16(native); }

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

// The end of `drive_path` as a view, where it spells `rest` after a '/'.
template <class Char>
std::optional<std::basic_string_view<Char>> TailOf(
    [[maybe_unused]] std::string_view drive_path,
    [[maybe_unused]] std::basic_string_view<Char> rest) {
    if constexpr (std::is_same_v<Char, char>) {
        if (drive_path.size() > rest.size() && drive_path.ends_with(rest) &&
            drive_path[drive_path.size() - rest.size() - 1] == '/') {
            return drive_path.substr(drive_path.size() - rest.size());
        }
    }
    return std::nullopt;
}

class Planner {
public:
    Planner(const fs::path& source_root, SourceWalk& walk, const LayoutRules& rules)
        : walk_(walk), rules_(rules) {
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
        layout_.source_root = root_;
        // The layout lives through the whole run; growth left up to half of
        // its entries' room unused. A little room stays for the loader's
        // files placed later, which would otherwise move the list again.
        std::vector<DriveEntry> fitted;
        fitted.reserve(layout_.entries.size() + kRoomForPlacedFiles);
        fitted.assign(layout_.entries.begin(), layout_.entries.end());
        layout_.entries = std::move(fitted);
        return std::move(layout_);
    }

private:
    // A folder being walked: where it is, and what it becomes on the drive.
    struct Folder {
        fs::path source;
        std::string shown;   // source-relative
        std::string drive;   // "" for the root
        std::size_t id = 0;  // its names' space in claims_
        int links = 0;       // folder links followed to get here
        bool too_long = false;
    };

    // A name taken in a drive folder. Its path as shown lives in shown_text_
    // and its drive path in its entry, so that a claim holds no string.
    struct Claim {
        std::size_t hash;
        std::size_t shown_at;
        std::uint32_t folder;  // 0 for the root, else 1 + the folder's entry
        std::uint32_t entry;   // the claimant's index in layout_.entries
        std::uint32_t shown_size;
        bool folder_claim;
    };

    // Where a folder stands: whether its path is too long, and its names' space.
    struct Added {
        bool too_long;
        std::size_t id;
    };

    enum class Placed { kNew, kSameFolder, kClash };

    void Fault(TreeFaultKind kind, std::string_view path, std::string other = {},
               NameFault name_fault = NameFault::kNone) {
        // A file some step copies alone is met again in its folder's walk.
        if (!reported_.emplace(kind, std::string(path)).second) return;
        layout_.faults.push_back({kind, std::string(path), std::move(other), name_fault});
    }

    NameFault NameFaultOf(std::string_view name) const {
        const NameFault fault = CheckFatName(name);
        if (fault != NameFault::kNotUtf8 || rules_.require_utf8) return fault;
        return Utf16Units(name) > kMaxNameUnits ? NameFault::kTooLong : NameFault::kNone;
    }

    bool PathTooLong(std::string_view drive_path, const fs::path& source) const {
        const std::size_t limit = rules_.max_path_units;
        if (limit == 0) return false;
        // A backslash takes as much room as the '/' it stands for.
        if (Utf16Units(rules_.drive_prefix) + Utf16Units(drive_path) > limit) return true;
        return !source.empty() && NativeUnits(source.native()) > limit;
    }

    // The checks every item gets; says whether its path is too long, so
    // that only the outermost such folder is reported.
    bool CheckItem(std::string_view name, std::string_view shown, std::string_view drive_path,
                   const fs::path& source, bool parent_too_long) {
        if (const NameFault fault = NameFaultOf(name); fault != NameFault::kNone) {
            Fault(TreeFaultKind::kBadName, shown, {}, fault);
        }
        const bool too_long = PathTooLong(drive_path, source);
        if (too_long && !parent_too_long) Fault(TreeFaultKind::kPathTooLong, shown);
        return too_long;
    }

    std::string_view ShownOf(const Claim& claim) const {
        return std::string_view(shown_text_).substr(claim.shown_at, claim.shown_size);
    }

    // The names' space of a drive folder the layout holds ("" the root).
    std::size_t FolderId(const std::string& drive_folder) const {
        return drive_folder.empty() ? 0 : folders_.at(drive_folder) + 1;
    }

    // Claims the name in its drive folder for the entry about to be added.
    // A folder that two steps fill is the same folder, not a clash. A
    // tool's file is named second, so the fault's path is the one the user
    // can rename.
    Placed Place(std::size_t folder, std::string_view name, std::string_view drive_path,
                 std::string_view shown, bool is_folder, bool tool_file = false) {
        key_.clear();
        AppendFatCompareKey(key_, name);
        const std::size_t hash =
            std::hash<std::string_view>{}(key_) ^ (folder * std::size_t{0x9E3779B9u});
        if ((claims_.size() + 1) * 2 > slots_.size()) Rehash();
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash & mask;
        for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
            const Claim& first = claims_[slots_[slot] - 1];
            if (first.hash != hash || first.folder != folder) continue;
            other_key_.clear();
            const std::string_view taken = layout_.entries[first.entry].drive_path;
            AppendFatCompareKey(other_key_, taken.substr(taken.rfind('/') + 1));
            if (other_key_ != key_) continue;
            if (is_folder && first.folder_claim &&
                layout_.entries[first.entry].drive_path == drive_path) {
                return Placed::kSameFolder;
            }
            if (tool_file) {
                Fault(TreeFaultKind::kClash, ShownOf(first), std::string(shown));
            } else {
                Fault(TreeFaultKind::kClash, shown, std::string(ShownOf(first)));
            }
            return Placed::kClash;
        }
        claims_.push_back({hash, shown_text_.size(), static_cast<std::uint32_t>(folder),
                           static_cast<std::uint32_t>(layout_.entries.size()),
                           static_cast<std::uint32_t>(shown.size()), is_folder});
        shown_text_.append(shown);
        slots_[slot] = static_cast<std::uint32_t>(claims_.size());
        return Placed::kNew;
    }

    void Rehash() {
        std::vector<std::uint32_t> slots(std::max<std::size_t>(slots_.size() * 2, 1024), 0);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = 0; i < claims_.size(); ++i) {
            std::size_t slot = claims_[i].hash & mask;
            while (slots[slot] != 0) slot = (slot + 1) & mask;
            slots[slot] = static_cast<std::uint32_t>(i + 1);
        }
        slots_ = std::move(slots);
    }

    Added AddFolder(const std::string& parent, std::string_view name, const fs::path& source,
                    std::string_view shown, bool parent_too_long) {
        std::string drive_path;
        drive_path.reserve(parent.size() + 1 + name.size());
        drive_path.append(parent).append("/").append(name);
        const bool too_long = CheckItem(name, shown, drive_path, source, parent_too_long);
        if (Place(FolderId(parent), name, drive_path, shown, true) == Placed::kSameFolder) {
            const std::size_t index = folders_.at(drive_path);
            DriveEntry& existing = layout_.entries[index];
            if (existing.source_tail.empty()) {
                existing.source_tail = KeptSource(source, existing.drive_path);
            }
            return {too_long, index + 1};
        }
        const std::size_t index = layout_.entries.size();
        const std::string_view kept = Keep(drive_path);
        layout_.entries.push_back({kept, KeptSource(source, kept), true, 0});
        folders_.emplace(std::move(drive_path), index);
        return {too_long, index + 1};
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

    void AddFile(const std::string& parent, std::size_t folder, std::string_view name,
                 const fs::path& source, std::string_view shown, const SourceInfo& facts,
                 bool parent_too_long) {
        // Reused for every file: the layout keeps its own copy.
        std::string& drive_path = drive_path_;
        drive_path.assign(parent).append("/").append(name);
        CheckItem(name, shown, drive_path, source, parent_too_long);
        Place(folder, name, drive_path, shown, false);
        if (facts.size >= kFatFileLimit) Fault(TreeFaultKind::kTooLarge, shown);
        if (!facts.readable) Fault(TreeFaultKind::kUnreadable, shown);
        const std::string_view kept = Keep(drive_path);
        layout_.entries.push_back({kept,
                                   KeptSource(source, kept),
                                   false,
                                   facts.size,
                                   facts.modified_seconds,
                                   facts.modified_nanoseconds,
                                   {facts.device, facts.inode, facts.link}});
        ++layout_.files;
        layout_.bytes += facts.size;
    }

    void AddToolFile(const std::string& drive_path, std::uint64_t size) {
        const std::string parent = ParentPart(drive_path);
        const std::string name = LastPart(drive_path);
        EnsureFolders(parent);
        CheckItem(name, drive_path, drive_path, {}, false);
        Place(FolderId(parent), name, drive_path, drive_path, false, true);
        layout_.entries.push_back({Keep(drive_path), {}, false, size});
    }

    std::string_view Keep(std::string_view text) { return layout_.text->Keep(text); }

    // What the layout keeps of a source: what lies below the root, which
    // all the tree's paths share. Where the system's paths are UTF-8 bytes
    // it is, as a rule, the end of the drive path ("server/a" of
    // "/els/server/a"), and then takes no room of its own.
    SourceText KeptSource(const fs::path& source, std::string_view drive_path) {
        if (source.empty()) return {};
        const auto separator = [](fs::path::value_type c) {
            return c == '/' || c == fs::path::preferred_separator;
        };
        SourceText rest = source.native();
        const SourceText root = root_.native();
        const bool below =
            rest.starts_with(root) && (rest.size() == root.size() || root.empty() ||
                                       separator(root.back()) || separator(rest[root.size()]));
        if (below) {
            rest.remove_prefix(root.size());
            while (!rest.empty() && separator(rest.front())) rest.remove_prefix(1);
            if (rest.empty()) rest = dot_;
        }
        if (const auto tail = TailOf(drive_path, rest)) return *tail;
        return layout_.text->Keep(rest);
    }

    // A part the steps name must be there as the kind they copy.
    std::optional<std::pair<fs::path, SourceInfo>> SourcePart(const Step& step, SourceKind kind) {
        fs::path source = root_ / FromUtf8(step.source);
        const SourceInfo info = walk_.Look(source);
        if (info.kind == kind) {
            if (info.link && !LinkAllowed(source, step.source)) return std::nullopt;
            return std::pair{std::move(source), info};
        }
        Fault(info.kind == SourceKind::kUnreadable ? TreeFaultKind::kUnreadable
                                                   : TreeFaultKind::kMissingPart,
              step.source);
        return std::nullopt;
    }

    void CopyFile(const Step& step) {
        const auto part = SourcePart(step, SourceKind::kFile);
        if (!part) return;
        const auto& [source, facts] = *part;
        const bool into_folder = step.target.ends_with('/');
        const std::string folder =
            into_folder ? WithoutTrailingSlash(step.target) : ParentPart(step.target);
        EnsureFolders(folder);
        AddFile(folder, FolderId(folder),
                into_folder ? LastPart(step.source) : LastPart(step.target), source, step.source,
                facts, false);
    }

    void CopyFolder(const Step& step) {
        const auto part = SourcePart(step, SourceKind::kFolder);
        if (!part) return;
        const auto& [source, facts] = *part;
        const std::string drive = WithoutTrailingSlash(step.target);
        Added added{false, 0};
        if (!drive.empty()) {
            EnsureFolders(ParentPart(drive));
            added = AddFolder(ParentPart(drive), LastPart(drive), source, step.source, false);
        }
        Walk({source, step.source, drive, added.id, facts.link ? 1 : 0, added.too_long});
    }

    void Walk(const Folder& folder) {
        chain_.push_back({folder.source, std::nullopt});
        const bool listed = walk_.List(
            folder.source, [this, &folder](const ListedEntry& entry) { Visit(entry, folder); });
        if (!listed) Fault(TreeFaultKind::kUnreadable, folder.shown);
        chain_.pop_back();
    }

    // Where the listing gives the type, as on Linux, a folder has cost no
    // stat, and a file or a link the one that gives its size and time.
    void Visit(const ListedEntry& entry, const Folder& parent) {
        const std::string_view name = entry.name;
        // Reused for every file: a file's shown path is only kept by a claim.
        std::string& shown = shown_;
        shown.assign(parent.shown).append("/").append(name);
        if (entry.info.link && !LinkAllowed(entry.path, shown)) return;
        switch (entry.info.kind) {
            case SourceKind::kFolder: {
                const bool link = entry.info.link;
                const int links = parent.links + (link ? 1 : 0);
                if (link && (links > kMaxFolderLinks || LeadsBack(entry.path))) {
                    Fault(TreeFaultKind::kNotFileOrFolder, shown);
                    return;
                }
                std::string child_shown = shown;
                const Added added =
                    AddFolder(parent.drive, name, entry.path, child_shown, parent.too_long);
                Walk({entry.path, std::move(child_shown), parent.drive + "/" + std::string(name),
                      added.id, links, added.too_long});
                break;
            }
            case SourceKind::kFile:
                AddFile(parent.drive, parent.id, name, entry.path, shown, entry.info,
                        parent.too_long);
                break;
            case SourceKind::kUnreadable:
                Unreachable(name, shown, TreeFaultKind::kUnreadable);
                break;
            case SourceKind::kOther:
            case SourceKind::kGone:
                Unreachable(name, shown, TreeFaultKind::kNotFileOrFolder);
                break;
        }
    }

    // An entry the listing names that is no file or folder, or cannot be
    // asked about: `kind` says which, unless its name is the cause.
    void Unreachable(std::string_view name, const std::string& shown, TreeFaultKind kind) {
        // Windows takes some names it lists for something else ("CON" for
        // the console, "a." for "a", "a?b" for a pattern).
        if (const NameFault fault = NameFaultOf(name); fault != NameFault::kNone) {
            Fault(TreeFaultKind::kBadName, shown, {}, fault);
            return;
        }
        Fault(kind, shown);
    }

    // A link is followed when it stays in the tree or the rules allow it;
    // each followed one is counted for the summary.
    bool LinkAllowed(const fs::path& link, const std::string& shown) {
        if (rules_.refuse_outside_links) {
            if (!canonical_root_) canonical_root_ = walk_.Resolve(root_).value_or(root_);
            const auto target = walk_.Resolve(link);
            if (target && !Contains(*canonical_root_, *target)) {
                Fault(TreeFaultKind::kLinkOutside, shown, ToUtf8(target->native()));
                return false;
            }
        }
        ++layout_.links_followed;
        return true;
    }

    // Whether a folder link points at a folder the walk is inside of, which
    // would copy it into itself without end.
    bool LeadsBack(const fs::path& link) {
        const auto target = walk_.Resolve(link);
        if (!target) return true;
        for (ChainLink& walked : chain_) {
            if (!walked.canonical)
                walked.canonical = walk_.Resolve(walked.path).value_or(fs::path{});
            if (Contains(*target, *walked.canonical)) return true;
        }
        return false;
    }

    struct ChainLink {
        fs::path path;
        std::optional<fs::path> canonical;  // worked out when a link needs it
    };

    SourceWalk& walk_;
    fs::path root_;
    const fs::path::string_type dot_ = fs::path(".").native();
    const LayoutRules& rules_;
    DriveLayout layout_;
    // Every name taken, in one open-addressed table of claim numbers + 1.
    std::vector<Claim> claims_;
    std::vector<std::uint32_t> slots_;
    std::string shown_text_;  // the claims' shown paths, end to end
    std::string key_, other_key_, shown_,
        drive_path_;  // reused, so that a name costs no allocation
    std::unordered_map<std::string, std::size_t> folders_;  // drive path to entry index
    std::set<std::pair<TreeFaultKind, std::string>> reported_;
    std::vector<ChainLink> chain_;            // the folders the walk is inside of
    std::optional<fs::path> canonical_root_;  // worked out when a link needs it
};

}  // namespace

char* PathArena::Room(std::size_t bytes, std::size_t align) {
    constexpr std::size_t kChunkBytes = 256 * 1024;
    std::size_t skip = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
    if (next_ == nullptr || left_ < skip + bytes) {
        const std::size_t size = std::max(kChunkBytes, bytes + align);
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        next_ = chunks_.back().get();
        left_ = size;
        skip = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
    }
    char* const at = next_ + skip;
    next_ = at + bytes;
    left_ -= skip + bytes;
    return at;
}

DriveEntry MakeDriveEntry(std::string_view drive_path, const fs::path& source, bool folder,
                          std::uint64_t size) {
    static std::mutex guard;
    static PathArena text;
    const std::lock_guard lock(guard);
    return {text.Keep(drive_path), text.Keep(SourceText(source.native())), folder, size};
}

DriveLayout PlanDriveLayout(const fs::path& source_root, SourceWalk& walk,
                            const std::vector<Step>& steps, const LayoutRules& rules) {
    return Planner(source_root, walk, rules).Run(steps);
}

}  // namespace brinlo
