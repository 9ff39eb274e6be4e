/*
 * Plans a fresh FAT32 volume from a list of drive entries, then writes it from start to end
 * through a VolumeStream. Plan picks the dimensions and label, and a Planner takes the entries in
 * order, so each folder must come before what it holds. Allocate gives each folder its short names
 * and size, then places every folder and non-empty file as one unbroken run of clusters in the
 * order added, and BuildFolders encodes the directory entries. Write then puts out the reserved
 * sectors, both FATs computed from those runs, and each run's contents padded to whole clusters,
 * in that order.
 */
#include "fat/fresh/fat_writer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <unordered_map>

#include "core/byte_units.h"
#include "core/fat_names.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/directory_entries.h"
#include "fat/format/fs_info.h"
#include "fat/format/table_entries.h"

namespace brinlo::fat {
namespace {

// Entries of a FAT made at a time, 1 MiB at 4 bytes each, so the table is never held whole.
constexpr std::size_t kFatChunkEntries = 256 * 1024;

// DivideUp(4097, 4096) is 2; a 0-byte file needs 0 clusters.
std::uint64_t DivideUp(std::uint64_t value, std::uint64_t by) { return (value + by - 1) / by; }

}  // namespace

// The tree as Plan reads it, before clusters are known.
class FatLayout::Planner {
public:
    // Node 0 is the root, and folder 0 with path "" maps to it, so entries directly under "/" find
    // their parent.
    Planner(FatLayout& layout, std::time_t now, const SourceInspector& inspect, std::size_t entries)
        : layout_(layout), now_(ToFatTime(now)), inspect_(inspect) {
        nodes_.reserve(entries + 1);
        nodes_.push_back({});  // the root folder
        nodes_.back().time = now_;
        folder_nodes_.push_back(0);
        folder_by_path_.emplace("", 0);
        children_.emplace_back();
    }

    std::expected<void, std::string> Add(const FatWriteEntry& entry);
    std::expected<void, std::string> Allocate();
    void BuildFolders();

private:
    // One a file: the name is a view of the layout's text, and the long
    // name's units are worked out again when its records are made.
    struct Node {
        std::string_view name;
        ShortNameChoice short_name;
        FatTime time;
        bool folder = true;
        std::uint16_t units = 0;   // the long name's, 0 when the short name says it all
        std::uint32_t index = 0;   // in folders_ or files_
        std::uint32_t parent = 0;  // in folders_
    };

    std::expected<void, std::string> AssignNames(std::size_t folder, std::string_view path);
    std::size_t FirstDuplicate(const std::vector<std::uint32_t>& children);

    FatLayout& layout_;
    FatTime now_;
    const SourceInspector& inspect_;
    std::vector<Node> nodes_;
    std::vector<std::size_t> folder_nodes_;             // folder index -> node
    std::vector<std::vector<std::uint32_t>> children_;  // folder index -> nodes
    // Full drive paths of the folders added so far, as views of the entries' own paths; the root
    // is the empty path.
    std::unordered_map<std::string_view, std::uint32_t> folder_by_path_;
    // The parent found last, so that a run of entries in one folder costs one map look-up.
    std::optional<std::pair<std::string_view, std::uint32_t>> last_parent_;
    // Indexed like folders_, for AssignNames and its error texts.
    std::vector<std::string_view> folder_paths_{""};
    // Reused from folder to folder, so that a name costs no allocation.
    std::vector<std::string_view> names_;
    std::string keys_;
    std::vector<std::size_t> key_ends_;
    std::vector<std::uint32_t> slots_;
};

// The parent is everything before the last slash. "/boot" has parent "" (the root) and name
// "boot", while "/boot/x" has parent "/boot", which must already have been added as a folder.
std::expected<void, std::string> FatLayout::Planner::Add(const FatWriteEntry& entry) {
    const std::string_view path = entry.drive_path;
    const std::size_t slash = path.rfind('/');
    if (path.empty() || path.front() != '/') {
        return std::unexpected(FormatText(
            Tr(texts::kFatBadPath), {{"path", path}, {"reason", Tr(texts::kFatNotAbsolute)}}));
    }
    // Entries come folder by folder: the last parent is most often the next.
    const std::string_view parent_path = path.substr(0, slash);
    if (!last_parent_ || last_parent_->first != parent_path) {
        const auto parent = folder_by_path_.find(parent_path);
        if (parent == folder_by_path_.end()) {
            return std::unexpected(FormatText(
                Tr(texts::kFatBadPath), {{"path", path}, {"reason", Tr(texts::kFatNoParent)}}));
        }
        last_parent_ = *parent;
    }
    const std::uint32_t parent_index = last_parent_->second;
    Node node;
    node.name = path.substr(slash + 1);
    const auto units = LongNameUnitCount(node.name);
    if (!units) {
        return std::unexpected(
            FormatText(Tr(texts::kFatBadName), {{"path", path}, {"reason", units.error()}}));
    }
    node.units = static_cast<std::uint16_t>(*units);
    // A directory entry keeps a file's size in 32 bits.
    if (!entry.folder && entry.size > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(FormatText(Tr(texts::kFatFileTooLarge),
                                          {{"path", path}, {"size", FormatBytes(entry.size)}}));
    }
    node.time = now_;
    // With a source, the time comes from it. Without one, only a folder or an empty file is
    // allowed, and it takes the planning time.
    if (!entry.source_tail.empty()) {
        auto time = SourceTime(entry, layout_.source_root_, inspect_);
        if (!time) return std::unexpected(time.error());
        node.time = *time;
    } else if (!entry.folder && entry.size > 0) {
        return std::unexpected(FormatText(Tr(texts::kFatBadPath),
                                          {{"path", path}, {"reason", Tr(texts::kFatNoSource)}}));
    }
    node.folder = entry.folder;
    node.parent = parent_index;
    // A folder gets the next index in folders_ and its own empty child list, and becomes findable
    // as a parent by its full path.
    if (entry.folder) {
        node.index = static_cast<std::uint32_t>(layout_.folders_.size());
        layout_.folders_.emplace_back();
        folder_nodes_.push_back(nodes_.size());
        children_.emplace_back();
        folder_by_path_.emplace(path, node.index);
        folder_paths_.push_back(path);
    } else {
        node.index = static_cast<std::uint32_t>(layout_.files_.size());
        layout_.files_.push_back(
            {entry.source_tail, static_cast<std::uint32_t>(entry.size), 0, entry.identity});
        layout_.file_bytes_ += entry.size;
    }
    // The node's own index is nodes_.size() before the push.
    children_[parent_index].push_back(static_cast<std::uint32_t>(nodes_.size()));
    nodes_.push_back(node);
    return {};
}

// Sizes a folder in clusters from its entry slots: 1 for the root's label (counted even when there
// is none) or 2 for "." and "..", plus each child's slots. With 32-byte entries and 4 KiB
// clusters, 128 slots fill one cluster and 129 need two.
std::expected<void, std::string> FatLayout::Planner::AssignNames(std::size_t folder,
                                                                 std::string_view path) {
    const std::vector<std::uint32_t>& children = children_[folder];
    // Two names FAT takes as the same: the later one is named.
    if (const std::size_t duplicate = FirstDuplicate(children); duplicate < children.size()) {
        return std::unexpected(FormatText(
            Tr(texts::kFatDuplicate),
            {{"folder", path.empty() ? "/" : path}, {"name", nodes_[children[duplicate]].name}}));
    }
    std::size_t slots = folder == 0 ? 1 : 2;  // the label, or "." and ".."
    // At kMaxFolderEntries children or more the folder cannot fit, so short names are skipped and
    // the count alone gives the error.
    if (children.size() < kMaxFolderEntries) {
        names_.clear();
        for (const std::size_t child : children) names_.push_back(nodes_[child].name);
        const std::vector<ShortNameChoice> short_names = AssignShortNames(names_, {});
        for (std::size_t i = 0; i < children.size(); ++i) {
            Node& node = nodes_[children[i]];
            node.short_name = short_names[i];
            // A name its short name gives back needs no long records, so EntrySlots and
            // BuildFolders see no long name.
            if (!node.short_name.needs_long_name) node.units = 0;
            slots += EntrySlots(node.units);
        }
    } else {
        slots += children.size();
    }
    if (slots > kMaxFolderEntries) {
        return std::unexpected(
            FormatText(Tr(texts::kFatFolderTooLarge),
                       {{"path", path.empty() ? "/" : path}, {"slots", std::to_string(slots)}}));
    }
    layout_.folders_[folder].clusters =
        static_cast<std::uint32_t>(DivideUp(slots * kDirEntryBytes, layout_.cluster_bytes()));
    return {};
}

// The first child whose name FAT takes as the same as an earlier one's,
// or the count when there is none: keys end to end in one buffer, found
// through an open-addressed table of their numbers.
std::size_t FatLayout::Planner::FirstDuplicate(const std::vector<std::uint32_t>& children) {
    keys_.clear();
    key_ends_.clear();
    std::size_t size = 16;
    while (size < children.size() * 2) size *= 2;
    // The table holds i + 1 so that 0 marks a free slot. Its size is a power of two, at least 16
    // and at least twice the children, so a probe always meets a free slot. If "Readme.txt" and
    // "README.TXT" give one key, 1 is returned.
    slots_.assign(size, 0);
    // Keys are taken again from their end offsets each time, for an append may move keys_ and
    // leave earlier views dangling.
    const auto key = [this](std::size_t i) {
        const std::size_t begin = i == 0 ? 0 : key_ends_[i - 1];
        return std::string_view(keys_).substr(begin, key_ends_[i] - begin);
    };
    for (std::size_t i = 0; i < children.size(); ++i) {
        AppendFatCompareKey(keys_, nodes_[children[i]].name);
        key_ends_.push_back(keys_.size());
        const std::string_view mine = key(i);
        std::size_t slot = std::hash<std::string_view>{}(mine) & (size - 1);
        for (; slots_[slot] != 0; slot = (slot + 1) & (size - 1)) {
            if (key(slots_[slot] - 1) == mine) return i;
        }
        slots_[slot] = static_cast<std::uint32_t>(i + 1);
    }
    return children.size();
}

// Clusters in the order of the list: each folder and file one unbroken run.
std::expected<void, std::string> FatLayout::Planner::Allocate() {
    // Names come first, for they set each folder's size. Folders and files then get clusters in
    // node order from kFirstCluster. The root, node 0, has at least one slot, so it starts there,
    // as the boot sector states. A 0-byte file gets no extent and keeps first cluster 0.
    for (std::size_t folder = 0; folder < layout_.folders_.size(); ++folder) {
        if (auto named = AssignNames(folder, folder_paths_[folder]); !named) return named;
    }
    const std::uint64_t cluster = layout_.cluster_bytes();
    std::uint64_t needed = 0;
    for (const std::size_t node : folder_nodes_) {
        needed += layout_.folders_[nodes_[node].index].clusters;
    }
    for (const File& file : layout_.files_) needed += DivideUp(file.size, cluster);
    if (needed > layout_.volume_.cluster_count) {
        const std::uint64_t available = layout_.volume_.cluster_count * cluster;
        return std::unexpected(
            FormatText(Tr(texts::kFatNoRoom), {{"needed", FormatBytes(needed * cluster)},
                                               {"needed_bytes", std::to_string(needed * cluster)},
                                               {"available", FormatBytes(available)},
                                               {"available_bytes", std::to_string(available)}}));
    }
    std::uint32_t next = kFirstCluster;
    for (const Node& node : nodes_) {
        const std::uint32_t clusters =
            node.folder
                ? layout_.folders_[node.index].clusters
                : static_cast<std::uint32_t>(DivideUp(layout_.files_[node.index].size, cluster));
        if (clusters == 0) continue;
        (node.folder ? layout_.folders_[node.index].first_cluster
                     : layout_.files_[node.index].first_cluster) = next;
        layout_.extents_.push_back({next, clusters, node.index, node.folder});
        next += clusters;
    }
    // One past the last cluster used; WriteFats writes entries up to it.
    layout_.next_free_ = next;
    return {};
}

// The directory bytes of each folder, in the slot order AssignNames counted.
void FatLayout::Planner::BuildFolders() {
    for (std::size_t folder = 0; folder < layout_.folders_.size(); ++folder) {
        const Node& self = nodes_[folder_nodes_[folder]];
        std::vector<std::uint8_t>& out = layout_.folders_[folder].entries;
        const std::uint32_t first = layout_.folders_[folder].first_cluster;
        std::size_t slots = 2;
        for (const std::size_t child : children_[folder]) slots += EntrySlots(nodes_[child].units);
        out.reserve(slots * kDirEntryBytes);
        if (folder == 0) {
            // Without a label, the slot counted for it is left as zeros by the padding.
            if (layout_.volume_.has_label) {
                AppendEntry(out, {{}, layout_.volume_.label, kAttrVolumeLabel, 0, 0, now_});
            }
        } else {
            // ".." of a folder in the root says cluster 0, not 2.
            const std::uint32_t parent =
                self.parent == 0 ? 0 : layout_.folders_[self.parent].first_cluster;
            AppendDots(out, first, parent, self.time);
        }
        // One entry for all the children: its long name's room is reused.
        FatDirEntry entry;
        for (const std::size_t child : children_[folder]) {
            const Node& node = nodes_[child];
            entry.long_name.clear();
            // Add already checked the name with LongNameUnitCount, so this conversion is expected
            // to succeed.
            if (node.units != 0) LongNameUnitsInto(node.name, entry.long_name).value();
            entry.short_name = node.short_name.name;
            entry.time = node.time;
            if (node.folder) {
                entry.attributes = kAttrFolder;
                entry.first_cluster = layout_.folders_[node.index].first_cluster;
                entry.size = 0;
            } else {
                entry.attributes = kAttrArchive;
                entry.first_cluster = layout_.files_[node.index].first_cluster;
                entry.size = layout_.files_[node.index].size;
            }
            AppendEntry(out, entry);
        }
    }
}

// The seconds are shifted up 20 bits and XORed with the microseconds, which stay below 1000000 <
// 2^20 and so touch only the low bits; the low 32 bits are kept.
FreshIdentity FreshIdentity::FromClock() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since - seconds);
    return {.volume_id =
                static_cast<std::uint32_t>((static_cast<std::uint64_t>(seconds.count()) << 20) ^
                                           static_cast<std::uint64_t>(micros.count()))};
}

// The volume and label come first, then every entry through the Planner, then Allocate and
// BuildFolders, which need the whole tree.
std::expected<FatLayout, std::string> FatLayout::Plan(const DriveLayout& entries,
                                                      const FatGeometry& geometry,
                                                      const SourceInspector& inspect,
                                                      bool leave_sourceless) {
    if (geometry.offset % kSectorBytes != 0) {
        return std::unexpected(
            FormatText(Tr(texts::kFatBadOffset), {{"offset", std::to_string(geometry.offset)}}));
    }
    FatLayout layout;
    auto volume = ChooseFatVolume(geometry.size, geometry.cluster_bytes);
    if (!volume) return std::unexpected(volume.error());
    auto label = FatLabel(geometry.label);
    if (!label) return std::unexpected(label.error());
    layout.volume_ = *volume;
    layout.volume_.hidden_sectors = geometry.hidden_sectors;
    layout.volume_.has_label = !geometry.label.empty();
    if (layout.volume_.has_label) layout.volume_.label = *label;
    // The planning time, taken by entries without a source.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    layout.volume_.volume_id = FreshIdentity::FromClock().volume_id;
    layout.offset_ = geometry.offset;
    layout.end_ = geometry.offset + geometry.size;
    layout.folders_.emplace_back();  // the root
    layout.source_root_ = entries.source_root;
    layout.text_ = entries.text;
    // Sized once: on a tree of many files these lists are much of the plan.
    std::size_t files = 0;
    for (const FatWriteEntry& entry : entries.entries) {
        if (!entry.folder) ++files;
    }
    layout.files_.reserve(files);
    // Room for every entry plus the root.
    layout.extents_.reserve(entries.entries.size() + 1);

    Planner planner(layout, static_cast<std::time_t>(seconds.count()), inspect,
                    entries.entries.size());
    for (const FatWriteEntry& entry : entries.entries) {
        // With leave_sourceless, files that have no source are left out, empty or not; folders
        // always stay.
        if (leave_sourceless && !entry.folder && entry.source_tail.empty()) continue;
        if (auto added = planner.Add(entry); !added) return std::unexpected(added.error());
    }
    if (auto allocated = planner.Allocate(); !allocated) {
        return std::unexpected(allocated.error());
    }
    planner.BuildFolders();
    return layout;
}

// Both copies are built from the extents, chunk by chunk. Entry 0 holds the media byte, entry 1
// and each run's last cluster hold the end mark, and every other used cluster points at the next.
// A run at clusters 2 to 4 gives 3, 4 and the end mark. Entries from next_free_ on stay zero,
// which marks them free.
std::expected<void, std::string> FatLayout::WriteFats(VolumeStream& out) const {
    constexpr FatType kType = FatType::kFat32;
    std::vector<std::uint8_t> chunk;
    for (int copy = 0; copy < 2; ++copy) {
        // Extents are in cluster order with no gaps, so one iterator only moves forward; it starts
        // again for the second copy.
        auto extent = extents_.begin();
        for (std::uint32_t first = 0; first < next_free_; first += kFatChunkEntries) {
            const std::uint32_t end = std::min<std::uint32_t>(next_free_, first + kFatChunkEntries);
            const std::uint64_t chunk_start = EntryOffset(kType, first);
            chunk.assign(static_cast<std::size_t>(EntryOffset(kType, end) - chunk_start), 0);
            for (std::uint32_t cluster = first; cluster < end; ++cluster) {
                std::uint32_t value = kEndOfChain;
                if (cluster == 0) {
                    value = 0x0FFFFF00u | kFixedDiskMedia;
                } else if (cluster >= kFirstCluster) {
                    while (extent->first_cluster + extent->clusters <= cluster) ++extent;
                    if (cluster + 1 < extent->first_cluster + extent->clusters) value = cluster + 1;
                }
                PutEntry(kType, chunk,
                         static_cast<std::size_t>(EntryOffset(kType, cluster) - chunk_start),
                         cluster, value);
            }
            if (auto put = out.Put(chunk); !put) return put;
        }
        const std::uint64_t fat_bytes = std::uint64_t{volume_.fat_sectors} * kSectorBytes;
        if (auto put = out.PutZeros(fat_bytes - EntryOffset(kType, next_free_)); !put) return put;
    }
    return {};
}

// Writes with the volume id chosen when the layout was planned.
std::expected<void, std::string> FatLayout::Write(
    VolumeStream& out, const std::function<void(std::uint64_t bytes_done)>& progress) const {
    return Write(out, FreshIdentity{.volume_id = volume_.volume_id}, progress);
}

// The stream takes bytes in volume order: reserved sectors, both FATs, then the extents, which
// start at the first data cluster and follow each other.
std::expected<void, std::string> FatLayout::Write(
    VolumeStream& out, const FreshIdentity& identity,
    const std::function<void(std::uint64_t bytes_done)>& progress) const {
    std::vector<std::uint8_t> reserved(std::size_t{volume_.reserved_sectors} * kSectorBytes, 0);
    FatDimensions own = volume_;
    own.volume_id = identity.volume_id;
    const Sector boot = BootSector(own);
    // The FSInfo hint is the last cluster used.
    const Sector info = InfoSector(free_clusters(), next_free_ - 1);
    // Boot sector and FSInfo go at sectors 0 and 1, and their copies at kBackupBootSector and the
    // sector after it.
    for (const std::uint32_t sector : {0u, kBackupBootSector}) {
        std::copy(boot.begin(), boot.end(), reserved.data() + std::size_t{sector} * kSectorBytes);
        std::copy(info.begin(), info.end(),
                  reserved.data() + std::size_t{sector + kInfoSector} * kSectorBytes);
    }
    if (auto put = out.Put(reserved); !put) return put;
    if (auto fats = WriteFats(out); !fats) return fats;

    // The files in the order they are put, for the stream to read ahead;
    // whatever way this ends, the asking ends with it.
    out.ReadAhead([this, at = std::size_t{0}](UpcomingFile& upcoming) mutable {
        while (at < extents_.size() && extents_[at].folder) ++at;
        if (at == extents_.size()) return false;
        // Files are offered in the order the loop below writes them; empty files have no extent
        // and are never offered.
        const File& file = files_[extents_[at++].index];
        upcoming.source = source_root_ / file.source;
        upcoming.seen = file.seen;
        upcoming.size = file.size;
        return true;
    });
    // Clears the read-ahead on every return below.
    const struct EndReadAhead {
        VolumeStream& out;
        ~EndReadAhead() { out.ReadAhead({}); }
    } end_read_ahead{out};

    // Only file bytes count toward progress, not folders or padding.
    std::uint64_t done = 0;
    const std::uint64_t cluster = cluster_bytes();
    std::filesystem::path source;
    for (const Extent& extent : extents_) {
        std::uint64_t used = 0;
        if (extent.folder) {
            const std::vector<std::uint8_t>& entries = folders_[extent.index].entries;
            if (auto put = out.Put(entries); !put) return put;
            used = entries.size();
        } else {
            const File& file = files_[extent.index];
            const auto advance = [&](std::uint64_t bytes) {
                done += bytes;
                if (progress) progress(done);
            };
            source = source_root_ / file.source;
            if (auto copied = out.PutFile(source, file.seen, file.size, advance); !copied)
                return copied;
            used = file.size;
        }
        // The rest of the last cluster: zeros, also where a folder ends.
        if (auto put = out.PutZeros(std::uint64_t{extent.clusters} * cluster - used); !put) {
            return put;
        }
    }
    return out.Finish();
}

}  // namespace brinlo::fat
