// The engine that writes into existing volumes, over memory: an image made
// by mkfs.fat is read into a memory device, written there with sources
// that exist only in the test, then put back into a file for fsck.fat and
// mtools to judge. No platform is involved but the test's own.
#include "fat/update/volume_update.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>

#include "core/build_plan.h"
#include "core/layout_views.h"
#include "fat/format/table_entries.h"
#include "fat/memory_block_device.h"
#include "fat/read/fat_reader.h"
#include "tests/fat/image_files.h"
#include "tests/fat/real_tools.h"

namespace brinlo::fat {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

constexpr std::uint64_t kMiB = 1024 * 1024;

// Sources by name, with the time they all share.
struct MemorySources {
    std::map<std::string, std::string> files;

    SourceInspector Inspector() const {
        return [this](const fs::path& source) -> std::expected<SourceFacts, std::string> {
            const auto found = files.find(source.string());
            if (found == files.end()) return std::unexpected("no " + source.string());
            return SourceFacts{found->second.size(), 1700000000, 0};
        };
    }
    SourceReader Reader() const {
        return [this](const fs::path& source, const SourceIdentity&, std::uint64_t size,
                      const SourceChunk& chunk) -> std::expected<void, std::string> {
            const std::string& bytes = files.at(source.string());
            if (bytes.size() != size) return std::unexpected("changed " + source.string());
            return chunk(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        };
    }
};

DriveLayout Part(const MemorySources& sources, const std::vector<std::string>& folders) {
    DriveLayout part;
    for (const std::string& folder : folders) {
        part.entries.push_back(MakeDriveEntry(folder, {}, true, 0));
    }
    for (const auto& [path, bytes] : sources.files) {
        part.entries.push_back(MakeDriveEntry(path, path, false, bytes.size()));
        ++part.files;
        part.bytes += bytes.size();
    }
    return part;
}

// The volume put back into a file in `dir`, which fsck.fat -n finds clean.
fs::path PutBackClean(const MemoryBlockDevice& memory, const TempDir& dir) {
    const fs::path written = dir / "written.img";
    WriteAll(written, std::string(memory.bytes().begin(), memory.bytes().end()));
    const test::FsckReport report = test::Fsck(written);
    EXPECT_EQ(report.exit_code, 0);
    EXPECT_EQ(report.complaints, std::vector<std::string>{});
    return written;
}

TEST(VolumeUpdateTest, WritesIntoAnImageHeldInMemory) {
    TempDir dir;
    const fs::path image = dir / "fat16.img";
    test::MakeFatImage(image, 16 * kMiB, {"-F", "16"});
    const std::string made = ReadAll(image);
    MemoryBlockDevice memory(std::vector<std::uint8_t>(made.begin(), made.end()), "memory");

    MemorySources sources;
    sources.files["/els/a.txt"] = "first";
    sources.files["/els/说明 文件.txt"] = std::string(70000, 'z');
    const std::vector<DriveLayout> parts{Part(sources, {"/els"})};
    auto update =
        VolumeUpdate::Plan(memory, 0, parts, 0, sources.Inspector(), sources.Reader(), "memory");
    ASSERT_TRUE(update) << update.error();
    ASSERT_TRUE(update->WriteStep(memory, 0, parts[0], sources.Reader(), {}));

    const fs::path written = PutBackClean(memory, dir);
    EXPECT_EQ(test::DriveFile(written, "/els/a.txt"), "first");
    EXPECT_EQ(test::DriveFile(written, "/els/说明 文件.txt"), sources.files["/els/说明 文件.txt"]);
}

// Nothing is written when a later step cannot be: the plan covers them all.
TEST(VolumeUpdateTest, PlansEveryStepBeforeTheFirstWrite) {
    TempDir dir;
    const fs::path image = dir / "fat12.img";
    test::MakeFatImage(image, 1440 * 1024, {"-F", "12"});
    const std::string made = ReadAll(image);
    MemoryBlockDevice memory(std::vector<std::uint8_t>(made.begin(), made.end()), "memory");

    MemorySources small;
    small.files["/small.txt"] = "fits";
    MemorySources large;
    large.files["/large.bin"] = std::string(2 * kMiB, 'l');
    const std::vector<DriveLayout> parts{Part(small, {}), Part(large, {})};
    MemorySources all;
    all.files.insert(small.files.begin(), small.files.end());
    all.files.insert(large.files.begin(), large.files.end());
    const auto update =
        VolumeUpdate::Plan(memory, 0, parts, 0, all.Inspector(), all.Reader(), "A:");
    ASSERT_FALSE(update);
    EXPECT_NE(update.error().find("A:"), std::string::npos) << update.error();
    EXPECT_TRUE(std::string(memory.bytes().begin(), memory.bytes().end()) == made)
        << "the plan wrote";
}

// An image made by mkfs.fat and filled by mcopy, in memory, to be damaged
// byte by byte as pulled sticks and crafted ones come.
struct Crafted {
    std::string bytes;
    FatBootRecord record;

    static Crafted Make(const fs::path& dir, std::uint64_t size,
                        const std::vector<std::string>& mkfs) {
        const fs::path image = dir / "made.img";
        test::MakeFatImage(image, size, mkfs);
        const fs::path source = dir / "source";
        fs::create_directories(source / "ISOLINUX" / "SUB");
        WriteAll(source / "A.TXT", std::string(1500, 'a'));
        WriteAll(source / "B.TXT", std::string(1000, 'b'));
        WriteAll(source / "C.TXT", std::string(1000, 'c'));
        WriteAll(source / "ISOLINUX" / "D.TXT", std::string(700, 'd'));
        test::RunTool({"mcopy", "-s", "-i", image.string(), (source / "A.TXT").string(),
                       (source / "B.TXT").string(), (source / "C.TXT").string(),
                       (source / "ISOLINUX").string(), "::/"});
        Crafted made{ReadAll(image), {}};
        made.record = *ParseFatBootSector(made.View().first(512));
        return made;
    }
    std::span<std::uint8_t> View() {
        return {reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    }
    std::uint32_t FirstCluster(const std::string& path) const {
        const MemoryBlockDevice device(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), "m");
        const auto volume = FatVolume::Open(device);
        const auto found = volume->Find(path);
        EXPECT_TRUE(found && *found) << path;
        return found && *found ? (*found)->first_cluster : 0;
    }
    std::uint64_t EntryAt(std::uint32_t copy, std::uint32_t cluster) const {
        return record.first_fat_start + copy * record.fat_stride +
               EntryOffset(record.type, cluster);
    }
    std::uint32_t Entry(std::uint32_t cluster) {
        return EntryValue(record.type, View(), static_cast<std::size_t>(EntryAt(0, cluster)),
                          cluster);
    }
    void SetEntry(std::uint32_t copy, std::uint32_t cluster, std::uint32_t value) {
        const std::uint64_t table = record.first_fat_start + copy * record.fat_stride;
        PutEntry(record.type, View().subspan(table),
                 static_cast<std::size_t>(EntryOffset(record.type, cluster)), cluster, value);
    }
    void SetEverywhere(std::uint32_t cluster, std::uint32_t value) {
        for (std::uint32_t copy = 0; copy < record.fat_copies; ++copy)
            SetEntry(copy, cluster, value);
    }
    std::uint32_t LastCluster(const std::string& path) {
        std::uint32_t cluster = FirstCluster(path);
        while (Entry(cluster) < FirstEndOfChain(record.type)) cluster = Entry(cluster);
        return cluster;
    }
    // The 32-byte entry whose short name is `name` (11 bytes, padded),
    // in the folder whose bytes start at `from`.
    std::size_t SlotOf(std::uint64_t from, std::string_view name) const {
        for (std::size_t at = static_cast<std::size_t>(from);; at += kDirEntryBytes) {
            if (bytes.compare(at, name.size(), name) == 0) return at;
        }
    }
    std::uint64_t FolderStart(const std::string& path) const {
        return path == "/"
                   ? (record.type == FatType::kFat32 ? record.ClusterOffset(record.root_cluster)
                                                     : record.root_start)
                   : record.ClusterOffset(FirstCluster(path));
    }
};

// Which real tool confirms the damage: fsck.fat -n, or mtools refusing to
// read the volume (fsck.fat lets a media byte pass).
enum class Oracle { kFsck, kMtools };

struct DamageCase {
    const char* name;
    std::vector<std::string> mkfs;
    std::uint64_t size;
    Oracle oracle;
    std::string named;  // what the refusal must name
    std::function<void(Crafted&)> damage;
};

// Clusters of 512 bytes where the damage is placed by cluster.
const std::vector<std::string> kFat12 = {"-F", "12", "-s", "4"};
const std::vector<std::string> kFat16 = {"-F", "16", "-s", "1"};
const std::vector<std::string> kFat32 = {"-F", "32", "-s", "1"};

const DamageCase kDamages[] = {
    {"reserved_sectors_ffff", kFat32, 80 * kMiB, Oracle::kFsck, "0x00",
     [](Crafted& c) { c.bytes[14] = '\xFF', c.bytes[15] = '\xFF'; }},
    {"fats_255", kFat12, 4 * kMiB, Oracle::kFsck, "255", [](Crafted& c) { c.bytes[16] = '\xFF'; }},
    {"media_byte_mismatch", kFat16, 16 * kMiB, Oracle::kMtools, "0xF0",
     [](Crafted& c) { c.bytes[21] = '\xF0'; }},
    {"cross_link_with_the_fat32_root", kFat32, 40 * kMiB, Oracle::kFsck, "/C.TXT",
     [](Crafted& c) { c.SetEverywhere(c.LastCluster("/C.TXT"), c.record.root_cluster); }},
    {"cross_link_with_a_folder", kFat16, 16 * kMiB, Oracle::kFsck, "/C.TXT",
     [](Crafted& c) { c.SetEverywhere(c.LastCluster("/C.TXT"), c.FirstCluster("/ISOLINUX")); }},
    {"cross_link_with_a_file", kFat16, 16 * kMiB, Oracle::kFsck, "/B.TXT",
     [](Crafted& c) { c.SetEverywhere(c.LastCluster("/B.TXT"), c.FirstCluster("/C.TXT")); }},
    {"free_cluster_inside_a_chain", kFat16, 16 * kMiB, Oracle::kFsck, "/A.TXT",
     [](Crafted& c) { c.SetEverywhere(c.FirstCluster("/A.TXT") + 1, 0); }},
    {"second_fat_differs_where_a_file_is", kFat16, 16 * kMiB, Oracle::kFsck, "/B.TXT",
     [](Crafted& c) { c.SetEntry(1, c.FirstCluster("/B.TXT"), 0); }},
    {"first_fat_differs_where_a_file_is", kFat32, 40 * kMiB, Oracle::kFsck, "/B.TXT",
     [](Crafted& c) {
         const std::uint32_t last = c.LastCluster("/B.TXT");
         c.SetEntry(0, last, c.record.clusters);  // runs on into a cluster that is free
         c.SetEntry(0, c.record.clusters, EndOfChainMark(c.record.type));
     }},
    {"folder_cycle", kFat16, 16 * kMiB, Oracle::kFsck, "/ISOLINUX/SUB",
     [](Crafted& c) {
         const std::size_t slot = c.SlotOf(c.FolderStart("/ISOLINUX"), "SUB        ");
         const std::uint32_t up = c.FirstCluster("/ISOLINUX");
         c.bytes[slot + 26] = static_cast<char>(up & 0xFF);
         c.bytes[slot + 27] = static_cast<char>(up >> 8);
     }},
    {"two_entries_of_one_name", kFat32, 40 * kMiB, Oracle::kFsck, "B.TXT",
     [](Crafted& c) {
         c.bytes.replace(c.SlotOf(c.FolderStart("/"), "C       TXT"), 11, "B       TXT");
     }},
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedVolumeTest : public ::testing::TestWithParam<DamageCase> {};

// Refused before anything is written, naming what is damaged, where the
// real tools see the damage too.
TEST_P(DamagedVolumeTest, IsRefusedUntouched) {
    const DamageCase& c = GetParam();
    TempDir dir;
    Crafted crafted = Crafted::Make(dir.path(), c.size, c.mkfs);
    c.damage(crafted);
    const fs::path image = dir / "damaged.img";
    WriteAll(image, crafted.bytes);
    if (c.oracle == Oracle::kFsck) {
        const test::FsckReport report = test::Fsck(image);
        EXPECT_TRUE(report.exit_code != 0 || !report.complaints.empty())
            << "fsck.fat saw no damage";
    } else {
        // With the checks the tests otherwise turn off.
        EXPECT_NE(
            test::RunCaptured({"env", "MTOOLS_SKIP_CHECK=0", "mdir", "-i", image.string(), "::/"})
                .exit_code,
            0);
    }

    MemoryBlockDevice memory(std::vector<std::uint8_t>(crafted.bytes.begin(), crafted.bytes.end()),
                             "memory");
    MemorySources sources;
    sources.files["/C.TXT"] = "new";
    sources.files["/ISOLINUX/NEW.TXT"] = "new";
    const std::vector<DriveLayout> parts{Part(sources, {"/ISOLINUX"})};
    const auto update =
        VolumeUpdate::Plan(memory, 0, parts, 0, sources.Inspector(), sources.Reader(), "stick");
    ASSERT_FALSE(update) << "planned a write into it";
    EXPECT_NE(update.error().find("fsck.fat -a"), std::string::npos) << update.error();
    EXPECT_NE(update.error().find(c.named), std::string::npos) << update.error();
    EXPECT_TRUE(std::string(memory.bytes().begin(), memory.bytes().end()) == crafted.bytes)
        << "the plan wrote";
}

INSTANTIATE_TEST_SUITE_P(Crafted, DamagedVolumeTest, ::testing::ValuesIn(kDamages),
                         [](const auto& p) { return std::string(p.param.name); });

// Chains in the FAT that no entry reaches, as a run stopped before its
// entries leaves them (in the first copy only, or in both), are counted
// free, freed by the next run and reported.
TEST(VolumeUpdateTest, GivesLostClustersBack) {
    for (const std::uint32_t copies : {1U, 2U}) {
        SCOPED_TRACE(copies);
        TempDir dir;
        Crafted crafted = Crafted::Make(dir.path(), 40 * kMiB, kFat32);
        constexpr std::uint32_t kLost = 20;
        const std::uint32_t from = crafted.record.clusters - kLost;
        for (std::uint32_t n = 0; n < kLost; ++n) {
            for (std::uint32_t copy = 0; copy < copies; ++copy) {
                crafted.SetEntry(
                    copy, from + n,
                    n + 1 < kLost ? from + n + 1 : EndOfChainMark(crafted.record.type));
            }
        }
        MemoryBlockDevice memory(
            std::vector<std::uint8_t>(crafted.bytes.begin(), crafted.bytes.end()), "memory");
        MemorySources sources;
        sources.files["/C.TXT"] = std::string(3000, 'n');
        const std::vector<DriveLayout> parts{Part(sources, {})};
        auto update =
            VolumeUpdate::Plan(memory, 0, parts, 0, sources.Inspector(), sources.Reader(), "stick");
        ASSERT_TRUE(update) << update.error();
        EXPECT_EQ(update->given_back_bytes(), kLost * 512);
        ASSERT_TRUE(update->WriteStep(memory, 0, parts[0], sources.Reader(), {}));

        const fs::path written = PutBackClean(memory, dir);
        EXPECT_EQ(test::DriveFile(written, "/C.TXT"), sources.files["/C.TXT"]);
        EXPECT_EQ(test::DriveFile(written, "/B.TXT"), std::string(1000, 'b'));
    }
}

// A run stopped between the FAT copies' writes of a folder's growth: the
// first copy links the root on to its new cluster, the second still ends
// it there. The next run goes on from the first copy and leaves both alike.
TEST(VolumeUpdateTest, FinishesAFolderGrowthStoppedBetweenTheCopies) {
    TempDir dir;
    Crafted crafted = Crafted::Make(dir.path(), 40 * kMiB, kFat32);
    const std::uint32_t root_end = crafted.LastCluster("/");
    const std::uint32_t grown = crafted.record.clusters;  // free, and zeros: an empty cluster
    crafted.SetEverywhere(grown, EndOfChainMark(crafted.record.type));
    crafted.SetEntry(0, root_end, grown);
    const fs::path stopped = dir / "stopped.img";
    WriteAll(stopped, crafted.bytes);
    EXPECT_FALSE(test::Fsck(stopped).complaints.empty()) << "fsck.fat saw the copies alike";

    MemoryBlockDevice memory(std::vector<std::uint8_t>(crafted.bytes.begin(), crafted.bytes.end()),
                             "memory");
    MemorySources sources;
    sources.files["/C.TXT"] = std::string(3000, 'n');
    const std::vector<DriveLayout> parts{Part(sources, {})};
    auto update =
        VolumeUpdate::Plan(memory, 0, parts, 0, sources.Inspector(), sources.Reader(), "stick");
    ASSERT_TRUE(update) << update.error();
    ASSERT_TRUE(update->WriteStep(memory, 0, parts[0], sources.Reader(), {}));

    const fs::path written = PutBackClean(memory, dir);
    EXPECT_EQ(test::DriveFile(written, "/C.TXT"), sources.files["/C.TXT"]);
    EXPECT_EQ(test::DriveFile(written, "/B.TXT"), std::string(1000, 'b'));
}

// "F007.TXT" from 7.
std::string Numbered(int number) {
    std::string name = std::to_string(number);
    return "F" + std::string(3 - std::min<std::size_t>(3, name.size()), '0') + name + ".TXT";
}

// Files put on with mcopy in one go, into the folder `drive` ("::/D"),
// then those `deleted` says deleted with mdel, as another system leaves them.
void PutThenDelete(const fs::path& image, const fs::path& dir, const std::string& drive, int count,
                   const std::function<bool(int)>& deleted) {
    const fs::path put = dir / "put";
    fs::create_directories(put);
    test::Argv copy{"mcopy", "-i", image.string()};
    for (int i = 0; i < count; ++i) {
        WriteAll(put / Numbered(i), "old");
        copy.push_back((put / Numbered(i)).string());
    }
    if (drive != "::/") test::RunTool({"mmd", "-i", image.string(), drive});
    copy.push_back(drive + "/");
    test::RunTool(copy);
    for (int i = 0; i < count; ++i) {
        if (deleted(i)) test::RunTool({"mdel", "-i", image.string(), drive + "/" + Numbered(i)});
    }
}

// How many clusters the folder at `path` takes.
std::size_t FolderClusters(const Crafted& crafted, const std::string& path) {
    Crafted copy = crafted;
    std::size_t count = 1;
    for (std::uint32_t cluster = copy.FirstCluster(path);
         copy.Entry(cluster) < FirstEndOfChain(copy.record.type); cluster = copy.Entry(cluster)) {
        ++count;
    }
    return count;
}

struct SlotCase {
    const char* name;
    std::vector<std::string> mkfs;
    std::uint64_t size;
    std::string folder;  // on the drive
    int old_files;
    std::function<bool(int)> deleted;
    int new_files;
    std::string refusal;  // what the refusal says; empty when the files go on
};

const SlotCase kSlots[] = {
    // The root once held many files: none left, every slot deleted.
    {"fat16_root_of_deleted_entries", kFat16, 16 * kMiB, "::/", 505, [](int) { return true; }, 12,
     ""},
    // Deleted slots in the middle of a folder take the new entries: it
    // does not grow.
    {"fat32_folder_with_deleted_slots_inside", kFat32, 40 * kMiB, "::/D", 40,
     [](int i) { return i >= 10 && i < 30; }, 6, ""},
    // 511 in use and one deleted: "new file 0.txt" takes three slots, 514
    // in all.
    {"fat16_root_really_full", kFat16, 16 * kMiB, "::/", 512, [](int i) { return i == 200; }, 1,
     "514"},
};

void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class FolderSlotsTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(FolderSlotsTest, ReusesDeletedSlots) {
    const SlotCase& c = GetParam();
    TempDir dir;
    const fs::path image = dir / "made.img";
    test::MakeFatImage(image, c.size, c.mkfs);
    PutThenDelete(image, dir.path(), c.folder, c.old_files, c.deleted);
    Crafted crafted{ReadAll(image), {}};
    crafted.record = *ParseFatBootSector(crafted.View().first(512));
    const std::string folder = c.folder == "::/" ? "" : c.folder.substr(2);
    const std::size_t clusters_before = folder.empty() ? 0 : FolderClusters(crafted, folder);

    MemoryBlockDevice memory(std::vector<std::uint8_t>(crafted.bytes.begin(), crafted.bytes.end()),
                             "memory");
    MemorySources sources;
    for (int i = 0; i < c.new_files; ++i) {
        // Every other name needs long-name slots.
        const std::string name = i % 2 == 0 ? "new file " + std::to_string(i) + ".txt"
                                            : "N" + std::to_string(i) + ".TXT";
        sources.files[folder + "/" + name] = std::string(static_cast<std::size_t>(100 + i), 'n');
    }
    const std::vector<DriveLayout> parts{
        Part(sources, folder.empty() ? std::vector<std::string>{} : std::vector{folder})};
    auto update =
        VolumeUpdate::Plan(memory, 0, parts, 0, sources.Inspector(), sources.Reader(), "stick");
    if (!c.refusal.empty()) {
        ASSERT_FALSE(update) << "planned a write into a full folder";
        EXPECT_NE(update.error().find(c.refusal), std::string::npos) << update.error();
        EXPECT_TRUE(std::string(memory.bytes().begin(), memory.bytes().end()) == crafted.bytes);
        return;
    }
    ASSERT_TRUE(update) << update.error();
    ASSERT_TRUE(update->WriteStep(memory, 0, parts[0], sources.Reader(), {}));
    const fs::path written = PutBackClean(memory, dir);
    for (const auto& [path, bytes] : sources.files) {
        EXPECT_EQ(test::DriveFile(written, path), bytes) << path;
    }
    if (!folder.empty()) {
        const Crafted after{std::string(memory.bytes().begin(), memory.bytes().end()),
                            crafted.record};
        EXPECT_EQ(FolderClusters(after, folder), clusters_before) << "the folder grew";
    }
}

INSTANTIATE_TEST_SUITE_P(Crafted, FolderSlotsTest, ::testing::ValuesIn(kSlots),
                         [](const auto& p) { return std::string(p.param.name); });

// Stands for a kill: the writes after the first `left` never reach the
// memory.
class StoppingDevice final : public BlockDevice {
public:
    StoppingDevice(MemoryBlockDevice& memory, std::size_t left) : memory_(memory), left_(left) {}
    std::expected<void, std::string> ReadAt(std::uint64_t offset,
                                            std::span<std::uint8_t> out) const override {
        return memory_.ReadAt(offset, out);
    }
    std::expected<void, std::string> WriteAt(std::uint64_t offset,
                                             std::span<const std::uint8_t> bytes) override {
        ++writes_;
        if (left_ == 0) return std::unexpected("stopped");
        --left_;
        return memory_.WriteAt(offset, bytes);
    }
    std::expected<std::uint64_t, std::string> Size() const override { return memory_.Size(); }
    std::expected<void, std::string> Sync() override { return memory_.Sync(); }
    const std::string& Name() const override { return memory_.Name(); }
    std::size_t writes() const { return writes_; }

private:
    MemoryBlockDevice& memory_;
    std::size_t left_;
    std::size_t writes_ = 0;
};

struct StopCase {
    const char* name;
    std::vector<std::string> new_names;  // in /D, beside its files, one replaced
    int old_files = 13;                  // with the dots, one slot of a cluster left
    std::function<bool(int)> deleted = [](int) { return false; };
};

const StopCase kStops[] = {
    {"long_names_grow_the_folder",
     {"a new long name 0.txt", "a new long name 1.txt", "a new long name 2.txt",
      "a new long name 3.txt", "a new long name 4.txt", "a new long name 5.txt",
      "a new long name 6.txt", "a new long name 7.txt"}},
    // 21 slots, more than a cluster of 512 bytes holds.
    {"a_name_of_255_characters", {std::string(251, 'n') + ".txt", "short.txt"}},
    // Deleted slots over three clusters, no more than 16 in one: too few.
    {"a_name_of_255_characters_past_deleted_slots",
     {std::string(251, 'd') + ".txt"},
     40,
     [](int i) { return i != 3 && i != 39; }},
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopAtEveryWriteTest : public ::testing::TestWithParam<StopCase> {};

// A folder of 512-byte clusters grows for new long names while one of its
// files is replaced; the run is stopped before each of its writes.
// fsck.fat finds at most clusters no entry reaches (no half long names),
// and the next run completes it clean.
TEST_P(StopAtEveryWriteTest, LeavesAtMostLostClusters) {
    const StopCase& c = GetParam();
    TempDir dir;
    const fs::path image = dir / "made.img";
    test::MakeFatImage(image, 40 * kMiB, kFat32);
    PutThenDelete(image, dir.path(), "::/D", c.old_files, c.deleted);
    const std::string made = ReadAll(image);
    MemorySources sources;
    for (std::size_t i = 0; i < c.new_names.size(); ++i) {
        sources.files["/D/" + c.new_names[i]] = std::string(700, static_cast<char>('a' + i));
    }
    sources.files["/D/" + Numbered(3)] = std::string(1200, 'r');
    const std::vector<DriveLayout> parts{Part(sources, {"/D"})};
    const auto run = [&](BlockDevice& device) {
        auto update =
            VolumeUpdate::Plan(device, 0, parts, 0, sources.Inspector(), sources.Reader(), "stick");
        return update && update->WriteStep(device, 0, parts[0], sources.Reader(), {});
    };
    MemoryBlockDevice whole(std::vector<std::uint8_t>(made.begin(), made.end()), "memory");
    StoppingDevice counting(whole, std::numeric_limits<std::size_t>::max());
    ASSERT_TRUE(run(counting));
    ASSERT_GT(counting.writes(), 4U);

    for (std::size_t left = 0; left < counting.writes(); ++left) {
        SCOPED_TRACE(left);
        MemoryBlockDevice memory(std::vector<std::uint8_t>(made.begin(), made.end()), "memory");
        StoppingDevice stopping(memory, left);
        EXPECT_FALSE(run(stopping));
        const fs::path stopped = dir / "stopped.img";
        WriteAll(stopped, std::string(memory.bytes().begin(), memory.bytes().end()));
        for (const std::string& complaint : test::Fsck(stopped).complaints) {
            const bool lost =
                complaint.find("lost") != std::string::npos || complaint.starts_with("Reclaimed") ||
                complaint.find("Free cluster summary") != std::string::npos ||
                complaint.find("FATs differ") != std::string::npos || complaint.starts_with("  ") ||
                complaint.empty() || complaint == "Leaving filesystem unchanged.";
            EXPECT_TRUE(lost) << complaint;
        }
        ASSERT_TRUE(run(memory));
        const fs::path written = PutBackClean(memory, dir);
        for (const auto& [path, bytes] : sources.files) {
            EXPECT_EQ(test::DriveFile(written, path), bytes) << path;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Crafted, StopAtEveryWriteTest, ::testing::ValuesIn(kStops),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace brinlo::fat
