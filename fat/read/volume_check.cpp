/*
 * Walks a FAT volume's directory tree once, marking each cluster that chains reach in one bitmap,
 * and stops at the first damage found. Run checks the media byte, seeds the root, a cluster chain
 * on FAT32 and the fixed root region otherwise, then pops folders from its own stack. Read decodes
 * a folder's entries and rejects clashing names. Take marks each child's chain, queueing folders
 * with their runs and checking each file's chain length against its size. Mark detects loops,
 * crossings and out-of-range, free, bad or disputed clusters through the shared reached_ bitmap,
 * which ReachedClusters returns.
 */
#include "fat/read/volume_check.h"

#include <unordered_set>

#include "core/fat_names.h"
#include "core/fault_messages.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "fat/fat_texts.h"
#include "fat/format/constants.h"
#include "fat/format/entry_fields.h"
#include "fat/format/entry_names.h"
#include "fat/format/table_entries.h"
#include "fat/read/table_reader.h"

namespace brinlo::fat {
namespace {

std::string WithValue(std::string_view pattern, std::uint64_t value) {
    return FormatText(pattern, {{"value", std::to_string(value)}});
}

// A folder whose chain is marked, still to be read.
struct Folder {
    // Empty runs stand for FAT12/16's fixed root region, which Read takes from root_start instead
    // of from clusters.
    std::string path;
    std::vector<ClusterRun> runs;
};

// `first` is the entry's first cluster, 0 when it has none.
struct Child {
    std::string path;
    bool folder = false;
    std::uint64_t size = 0;
    std::uint32_t first = 0;
};

// reached_ holds clusters + 2 flags so a cluster number indexes it directly. record_ and disputed_
// are held by reference, and ReachedClusters builds and runs the check within one expression,
// while its arguments are alive.
class TreeCheck {
public:
    TreeCheck(const BlockDevice& device, std::uint64_t offset, const FatBootRecord& record,
              const std::vector<bool>& disputed)
        : device_(device),
          offset_(offset),
          record_(record),
          disputed_(disputed),
          reader_(device, offset, record),
          reached_(std::size_t{record.clusters} + 2, false) {}

    std::expected<std::vector<bool>, std::string> Run();

private:
    // Follows `first`'s chain, marking each cluster; keeps its runs in
    // `runs` when given. How many clusters it has.
    std::expected<std::uint64_t, std::string> Mark(const Child& owner,
                                                   std::vector<ClusterRun>* runs);
    // Whether `cluster` is among the first `length` of `first`'s chain.
    bool InChain(std::uint32_t first, std::uint32_t cluster, std::uint64_t length) const;
    std::expected<std::vector<Child>, std::string> Read(const Folder& folder) const;
    std::expected<void, std::string> Take(const Child& child);
    static std::unexpected<std::string> Broken(const Child& owner, const std::string& reason);

    const BlockDevice& device_;
    std::uint64_t offset_;
    const FatBootRecord& record_;
    const std::vector<bool>& disputed_;
    FatTableReader reader_;
    std::vector<bool> reached_;
    std::vector<Folder> to_read_;
};

// Wraps the reason with the owner's printable path, in the folder or the file wording according to
// owner.folder.
std::unexpected<std::string> TreeCheck::Broken(const Child& owner, const std::string& reason) {
    return std::unexpected(
        owner.folder ? FormatText(Tr(texts::kFatFolderBroken),
                                  {{"folder", PrintablePath(owner.path)}, {"reason", reason}})
                     : FormatText(Tr(texts::kFatFileBroken),
                                  {{"file", PrintablePath(owner.path)}, {"reason", reason}}));
}

// Walks at most `length` steps from `first`; a failed read answers false, so Mark then reports a
// crossing rather than a loop.
bool TreeCheck::InChain(std::uint32_t first, std::uint32_t cluster, std::uint64_t length) const {
    for (std::uint32_t at = first; length > 0; --length) {
        if (at == cluster) return true;
        const auto next = reader_.Next(at);
        if (!next) return false;
        at = *next;
    }
    return false;
}

std::expected<std::uint64_t, std::string> TreeCheck::Mark(const Child& owner,
                                                          std::vector<ClusterRun>* runs) {
    const std::uint32_t end = FirstEndOfChain(record_.type);
    std::uint64_t length = 0;
    for (std::uint32_t cluster = owner.first;;) {
        if (cluster < kFirstCluster || cluster >= record_.clusters + kFirstCluster) {
            return Broken(owner, WithValue(Tr(texts::kFatChainOutside), cluster));
        }
        // A cluster already reached either recurs in this chain, a loop, or belongs to an earlier
        // entry, a crossing. The first `length` clusters of this chain are exactly the ones marked
        // for it so far, which is what InChain walks.
        if (reached_[cluster]) {
            return Broken(owner, WithValue(InChain(owner.first, cluster, length)
                                               ? Tr(texts::kFatChainLoopAt)
                                               : Tr(texts::kFatChainCrossed),
                                           cluster));
        }
        // disputed_ is empty when the FAT copies agree, so it is indexed only when filled.
        if (!disputed_.empty() && disputed_[cluster]) {
            return Broken(owner, WithValue(Tr(texts::kFatCopiesDiffer), cluster));
        }
        // Marking before reading the next entry is what lets a later step back to this cluster be
        // caught as a loop.
        reached_[cluster] = true;
        ++length;
        if (runs != nullptr) {
            if (!runs->empty() && runs->back().first + runs->back().count == cluster) {
                ++runs->back().count;
            } else {
                runs->push_back({cluster, 1});
            }
        }
        const auto next = reader_.Next(cluster);
        if (!next) return std::unexpected(next.error());
        if (*next >= end) return length;
        if (*next == 0) return Broken(owner, WithValue(Tr(texts::kFatChainFree), cluster));
        if (*next == end - 1) return Broken(owner, WithValue(Tr(texts::kFatChainBad), cluster));
        cluster = *next;
    }
}

// The runs are concatenated in chain order into one buffer, so entries read as one sequence across
// run boundaries.
std::expected<std::vector<Child>, std::string> TreeCheck::Read(const Folder& folder) const {
    std::vector<std::uint8_t> bytes;
    if (folder.runs.empty()) {  // FAT12/16's root
        bytes.resize(std::size_t{record_.root_entries} * kDirEntryBytes);
        if (auto read = device_.ReadAt(offset_ + record_.root_start, bytes); !read) {
            return std::unexpected(read.error());
        }
    } else {
        for (const ClusterRun& run : folder.runs) {
            const std::size_t at = bytes.size();
            bytes.resize(at + std::size_t{run.count} * record_.cluster_bytes);
            if (auto read = device_.ReadAt(offset_ + record_.ClusterOffset(run.first),
                                           std::span(bytes).subspan(at));
                !read) {
                return std::unexpected(read.error());
            }
        }
    }
    std::vector<Child> children;
    std::unordered_set<std::string> names;
    std::string same;
    const bool fat32 = record_.type == FatType::kFat32;
    // The root adds no extra slash: a.txt in / becomes /a.txt, and in /els it becomes /els/a.txt.
    ForEachSlotEntry(bytes, [&](const SlotEntry& found, DirEntryBytes raw) {
        const EntryFields fields = ReadEntryFields(raw, fat32);
        children.push_back({.path = (folder.path == "/" ? "/" : folder.path + "/") + found.name,
                            .folder = fields.folder(),
                            .size = fields.size,
                            .first = fields.first_cluster});
        // FAT finds an entry by either name, so neither may be another's.
        const std::string key = FatCompareKey(found.name);
        const std::string short_key = FatCompareKey(found.short_name);
        // Both keys are checked before either is inserted, so an entry whose long and short names
        // compare equal does not clash with itself. Only the first clashing name is kept for the
        // message, but every entry is still read.
        const bool taken = names.contains(key) || names.contains(short_key);
        if (taken && same.empty()) same = found.name;
        names.insert(key);
        names.insert(short_key);
    });
    if (!same.empty()) {
        return std::unexpected(
            FormatText(Tr(texts::kFatSameNames),
                       {{"folder", PrintablePath(folder.path)}, {"name", PrintablePath(same)}}));
    }
    return children;
}

// A folder's chain is marked now and its runs kept, but the folder is only pushed here; Run reads
// it later.
std::expected<void, std::string> TreeCheck::Take(const Child& child) {
    if (child.folder) {
        if (child.first == 0) return Broken(child, std::string(Tr(texts::kFatFolderNoCluster)));
        Folder folder{.path = child.path, .runs = {}};
        const auto length = Mark(child, &folder.runs);
        if (!length) return std::unexpected(length.error());
        // Rejects a folder whose clusters hold more bytes than kMaxFolderEntries directory entries
        // fill.
        if (*length * record_.cluster_bytes > kMaxFolderEntries * kDirEntryBytes) {
            return Broken(child, std::string(Tr(texts::kFatFolderTooBig)));
        }
        to_read_.push_back(std::move(folder));
        return {};
    }
    // The clusters a file of this size needs, rounded up: with 4096-byte clusters, 5000 bytes need
    // 2 and 0 bytes need 0, so an empty file that has a first cluster is reported as too long.
    const std::uint64_t needed = (child.size + record_.cluster_bytes - 1) / record_.cluster_bytes;
    std::uint64_t length = 0;
    if (child.first != 0) {
        const auto marked = Mark(child, nullptr);
        if (!marked) return std::unexpected(marked.error());
        length = *marked;
    }
    // Both messages give the chain's length in bytes, not in clusters.
    if (length < needed) {
        return Broken(child, WithValue(Tr(texts::kFatChainShort), length * record_.cluster_bytes));
    }
    if (length > needed) {
        return Broken(child, WithValue(Tr(texts::kFatChainLong), length * record_.cluster_bytes));
    }
    return {};
}

std::expected<std::vector<bool>, std::string> TreeCheck::Run() {
    // The low byte of entry 0 is checked as the media byte against the boot record before any of
    // the tree is walked.
    const auto first = reader_.Next(0);
    if (!first) return std::unexpected(first.error());
    if (auto media = CheckMediaByte(record_, static_cast<std::uint8_t>(*first & 0xFF)); !media) {
        return std::unexpected(media.error());
    }
    // FAT32's root is a cluster chain, marked through Take like any folder; FAT12/16's fixed root
    // has no clusters to mark and goes straight onto the stack.
    if (record_.type == FatType::kFat32) {
        if (auto root =
                Take({.path = "/", .folder = true, .size = 0, .first = record_.root_cluster});
            !root) {
            return std::unexpected(root.error());
        }
    } else {
        to_read_.push_back({.path = "/", .runs = {}});
    }
    // Depth first, with a stack of its own: a damaged volume may nest
    // folders deeper than the call stack would take.
    while (!to_read_.empty()) {
        // Copied out before pop_back, since a reference to the element would dangle after it.
        // Children that Take pushes go on top, so the last child folder is read first.
        const Folder folder = std::move(to_read_.back());
        to_read_.pop_back();
        const auto children = Read(folder);
        if (!children) return std::unexpected(children.error());
        for (const Child& child : *children) {
            if (auto taken = Take(child); !taken) return std::unexpected(taken.error());
        }
    }
    // Clusters left false are reached by no entry; entries 0 and 1 are never set.
    return std::move(reached_);
}

}  // namespace

std::expected<std::vector<bool>, std::string> ReachedClusters(const BlockDevice& device,
                                                              std::uint64_t offset,
                                                              const FatBootRecord& record,
                                                              const std::vector<bool>& disputed) {
    return TreeCheck(device, offset, record, disputed).Run();
}

}  // namespace brinlo::fat
