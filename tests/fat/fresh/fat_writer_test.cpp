// Volumes written by FatLayout, checked with the real tools: fsck.fat finds
// nothing to fix, mtools reads every file back, and syslinux installs onto
// them.
#include "fat/fresh/fat_writer.h"
#include "fat/read/fat_reader.h"

#include <gtest/gtest.h>

#include "tests/fat/file_sources.h"
#include "tests/fat/image_files.h"

#include <sys/stat.h>
#include <map>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/fat/real_tools.h"

namespace brinlo::fat {
namespace {

namespace fs = std::filesystem;
using test::EntriesFor;
using test::ReadAll;
using test::ReadAt;
using test::RunTool;
using test::TempDir;
using test::WriteAll;

// Sizes are built in 64 bits so that products such as 2048 * kGiB, which is 2^41, do not overflow.
constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// Bytes that differ from file to file and from place to place in a file,
// so a cluster in the wrong place shows.
std::string Pattern(std::size_t size, unsigned seed) {
    // Each byte is the top 8 bits of a 32-bit state that is stepped by a multiply-and-add,
    // wrapping mod 2^32.
    std::string out(size, '\0');
    // The seed is scrambled before the first step, so neighbouring seeds start far apart. Seed 0
    // still begins at state 1.
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a state repeat quickly. The lowest
        // bit simply alternates, since both the multiplier and the addend are odd.
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// Only the entries are set; every other DriveLayout field keeps its default. The refusal test uses
// this for entries that it builds by hand.
DriveLayout Layout(std::vector<FatWriteEntry> entries) {
    DriveLayout layout;
    layout.entries = std::move(entries);
    return layout;
}

// Plans and writes; progress must only grow and end at all the bytes.
std::expected<FatLayout, std::string> WriteVolume(const fs::path& image, const DriveLayout& entries,
                                                  const FatGeometry& geometry) {
    // Plan runs before any file is opened. A refused plan returns its error here and leaves no
    // image behind.
    auto layout = FatLayout::Plan(entries, geometry, test::InspectFile);
    if (!layout) return layout;
    // kCreate opens without truncating, so an existing disk image, as in the partition test, keeps
    // its bytes outside the volume.
    auto file = test::ImageFile::Open(image, test::ImageFile::Mode::kCreate);
    EXPECT_TRUE(file) << file.error();
    if (!file) return std::unexpected(file.error());
    // Tracks the latest progress report. Each report must be at least the one before it.
    std::uint64_t last = 0;
    auto written = test::WriteLayout(*layout, *file, [&](std::uint64_t done) {
        EXPECT_GE(done, last);
        last = done;
    });
    if (!written) return std::unexpected(written.error());
    // A writer that stops reporting early fails here even if the image it wrote is right.
    EXPECT_EQ(last, layout->file_bytes());
    return layout;
}

// A cluster of 0 is passed through unchanged. The tree test compares cluster_bytes() only when the
// case names a nonzero size.
FatGeometry Geometry(std::uint64_t size, std::uint32_t cluster = 0) {
    FatGeometry geometry;
    geometry.size = size;
    geometry.cluster_bytes = cluster;
    return geometry;
}

// `complaints` are what fsck.fat says that it is wrong to say.
void ExpectClean(const fs::path& image, const std::vector<std::string>& complaints = {}) {
    const test::FsckReport report = test::Fsck(image);
    // Listing any expected complaints also means expecting fsck.fat to exit with 1 instead of 0.
    EXPECT_EQ(report.exit_code, complaints.empty() ? 0 : 1);
    EXPECT_EQ(report.complaints, complaints);
    // A freshly written volume must have a backup boot sector identical to the first one.
    EXPECT_TRUE(report.backup_differences.empty());
}

// mcopy -m gives the files the times the volume holds, in local time.
void ExpectReadsBack(const std::string& drive, const fs::path& source) {
    TempDir out;
    // The flags are -s for recursive, -n for no overwrite prompts, -m to keep the times and -i for
    // the image. The drive string may carry an "@@offset" suffix, as the partition test passes.
    RunTool({"mcopy", "-s", "-n", "-m", "-i", drive, "::*", out.path().string() + "/"});
    RunTool({"diff", "-r", source.string(), out.path().string()});
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file()) continue;
        struct stat original {};
        struct stat copy {};
        ASSERT_EQ(::stat(entry.path().c_str(), &original), 0);
        const fs::path copied = out.path() / entry.path().lexically_relative(source);
        ASSERT_EQ(::stat(copied.c_str(), &copy), 0) << copied;
        // FAT keeps modification times in two-second steps, so the source time is rounded down to
        // an even second. For example, the 04:05:07 that SampleTree sets must come back as
        // 04:05:06.
        EXPECT_EQ(copy.st_mtime, original.st_mtime / 2 * 2) << copied;
    }
}

// syslinux writes its own boot code and name into the boot sector but not
// into the backup; fsck.fat reports exactly that and leaves it alone.
void ExpectSyslinuxInstalls(const fs::path& image,
                            const std::vector<std::string>& complaints = {}) {
    // This runs after ExpectClean and ExpectReadsBack in the tree test, because installing changes
    // the boot sector those checks read.
    RunTool({"syslinux", "--install", image.string()});
    const test::FsckReport report = test::Fsck(image);
    EXPECT_EQ(report.exit_code, complaints.empty() ? 0 : 1);
    EXPECT_EQ(report.complaints, complaints);
    EXPECT_FALSE(report.backup_differences.empty());
    for (const int offset : report.backup_differences) {
        // Bytes 3 to 10 of a FAT32 boot sector hold the OEM name, and bytes 90 to 509 hold the
        // boot code. A difference anywhere else means syslinux found a field it disagreed with.
        const bool name = offset >= 3 && offset < 11;
        const bool code = offset >= 90 && offset < 510;
        EXPECT_TRUE(name || code) << offset;
    }
    EXPECT_FALSE(test::DriveFile(image, "/ldlinux.sys").empty());
}

// The tree mixes empty folders, a zero-length file that owns no clusters, and files sitting beside
// subfolders.
void EmptyFolders(const fs::path& dir) {
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "outer/inner/innermost");
    fs::create_directories(dir / "Mixed Case Folder");
    WriteAll(dir / "outer/empty-file.txt", "");
    WriteAll(dir / "outer/inner/file", "content\n");
}

void DeepNesting(const fs::path& dir) {
    fs::path folder = dir;
    // Seventy nested folders give a path of about 620 characters. Each level is a directory whose
    // only entries are ".", ".." and the next level.
    for (int level = 0; level < 70; ++level) folder /= "level-" + std::to_string(level);
    fs::create_directories(folder);
    WriteAll(folder / "bottom.txt", "the bottom\n");
    // A shallow file is placed in the first level, so that folder holds both a file and the deep
    // chain.
    WriteAll(dir / "level-0/top.txt", "the top\n");
}

// 255 UTF-16 units is the longest long name; Linux names end at 255 bytes,
// so only ASCII ones get that long. 13 and 26 units fill their long-name
// records with no end mark. (mtools reads no characters beyond U+FFFF, so
// surrogate pairs are checked in the directory entry test.)
void LongNames(const fs::path& dir) {
    const std::string folder(255, 'F');
    // 251 characters plus ".txt" make exactly 255 bytes, which is also 255 UTF-16 units.
    WriteAll(dir / (std::string(251, 'a') + ".txt"), "255 units\n");
    // A 255-character file inside a 255-character folder puts two maximal long names on one path.
    WriteAll(dir / folder / std::string(255, 'x'), Pattern(3000, 1));
    std::string chinese;
    // Each of these characters is 3 bytes in UTF-8 but one UTF-16 unit, so the name stays under
    // Linux's 255-byte limit.
    for (int i = 0; i < 84; ++i) chinese += "长";  // 252 bytes
    WriteAll(dir / chinese, "84 units\n");
    WriteAll(dir / "thirteen-char", "13\n");
    WriteAll(dir / "twenty-six-characters-long", "26\n");
}

void NonAscii(const fs::path& dir) {
    // The names cover mixed case, spaces and characters that short names cannot hold, several
    // dots, a leading dot, nested non-ASCII folders, and two names whose first letters agree apart
    // from case.
    const char* names[] = {
        "中文文件夹/说明文件.txt",
        "中文文件夹/子文件夹/安装.cfg",
        "Привет мир.txt",
        "café.txt",
        "ελληνικά.txt",
        "ReadMe.TXT",
        "readme-2.txt",
        "a b+c;d=e[f].txt",
        "archive.tar.gz",
        ".hidden",
        "Ünïcödé/ñ.txt",
        "日本語/ファイル名.txt",
        "한국어.txt",
        "UPPER.TXT",
    };
    unsigned seed = 0;
    for (const char* name : names) {
        // Sizes grow by 37 bytes per name, from 100 for seed 0 to 581 for seed 13. Because the
        // seeds differ too, no two files have the same contents.
        WriteAll(dir / name, Pattern(100 + seed * 37, seed));
        ++seed;
    }
}

void CollidingNames(const fs::path& dir) {
    // All 3000 names share their first 25 characters and the .deb ending, so any short name built
    // from a name's start must tell them apart within one folder.
    for (int i = 0; i < 3000; ++i) {
        char name[64];
        // Each name is 41 characters long. That takes 4 long-name records plus 1 short entry,
        // which is 160 bytes per file, or 480000 bytes for the whole folder.
        std::snprintf(name, sizeof name, "package-long-name-number-%06d-extra.deb", i);
        WriteAll(dir / "pool" / name, std::to_string(i) + "\n");
    }
}

void ExactClusters(const fs::path& dir) {
    // With 4096-byte clusters, as this case sets, these sizes land exactly on, one byte below and
    // one byte above a cluster boundary.
    WriteAll(dir / "one-cluster.bin", Pattern(4096, 1));
    WriteAll(dir / "two-clusters.bin", Pattern(8192, 2));
    WriteAll(dir / "one-short.bin", Pattern(4095, 3));
    WriteAll(dir / "one-over.bin", Pattern(4097, 4));
    WriteAll(dir / "sub/sixteen-clusters.bin", Pattern(16 * 4096, 5));
}

void SampleTree(const fs::path& dir) {
    test::MakeSampleTree(dir);
    // 9 MiB plus 5 bytes spans many clusters and ends 5 bytes into its last cluster. This holds
    // for every power-of-two cluster size up to 65536, since each of them divides 9 MiB.
    WriteAll(dir / "server/big.bin", Pattern(9 * kMiB + 5, 9));
    // An old time, to see it kept in local time.
    RunTool({"touch", "-d", "2001-02-03 04:05:07", (dir / "server/big.bin").string()});
}

// volume is the exact image size in bytes. A cluster of 0 leaves the choice to Plan.
struct TreeCase {
    const char* name;
    void (*make)(const fs::path& dir);
    std::uint64_t volume;
    std::uint32_t cluster = 0;
};

// GoogleTest calls PrintTo to show a parameter in failure messages, so a failure names the case.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

// The tool's own FAT reader, which checks every run, sees the same tree:
// every name, kind and size, in any order.
void ExpectReadByOwnReader(const fs::path& image, const DriveLayout& written) {
    const auto volume = test::OpenImage(image.string());
    ASSERT_TRUE(volume) << volume.error();
    const auto walked = volume->Walk();
    ASSERT_TRUE(walked) << walked.error();
    std::map<std::string, std::pair<bool, std::uint64_t>> seen;
    // Both sides are keyed by path, so the order of the walk does not matter. Each path stands for
    // one entry.
    for (const FatEntry& entry : *walked) seen[entry.path] = {entry.folder, entry.size};
    std::map<std::string, std::pair<bool, std::uint64_t>> expected;
    for (const FatWriteEntry& entry : written.entries) {
        // Folders are expected with size 0 whatever the entry holds, so the reader must report 0
        // for every folder.
        expected[std::string(entry.drive_path)] = {entry.folder, entry.folder ? 0 : entry.size};
    }
    EXPECT_EQ(seen, expected);
}

class FatWriterTreeTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(FatWriterTreeTest, FsckFindsNothingMtoolsReadsItBackSyslinuxInstalls) {
    const TreeCase& c = GetParam();
    TempDir dir;
    const fs::path source = dir / "source";
    fs::create_directories(source);
    c.make(source);
    const fs::path image = dir / "volume.img";
    const auto layout = WriteVolume(image, EntriesFor(source), Geometry(c.volume, c.cluster));
    ASSERT_TRUE(layout) << layout.error();
    if (c.cluster != 0) {
        EXPECT_EQ(layout->cluster_bytes(), c.cluster);
    }
    // The image file must be exactly the whole volume, not just up to the last byte of data
    // written.
    EXPECT_EQ(fs::file_size(image), c.volume);
    ExpectClean(image);
    ExpectReadsBack(image.string(), source);
    ExpectReadByOwnReader(image, EntriesFor(source));
    ExpectSyslinuxInstalls(image);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, FatWriterTreeTest,
    ::testing::Values(TreeCase{"empty_folders", EmptyFolders, 40 * kMiB},
                      TreeCase{"deep_nesting", DeepNesting, 40 * kMiB},
                      TreeCase{"long_names", LongNames, 40 * kMiB},
                      TreeCase{"non_ascii", NonAscii, 40 * kMiB},
                      TreeCase{"colliding_short_names", CollidingNames, 40 * kMiB},
                      TreeCase{"exact_clusters", ExactClusters, 300 * kMiB, 4096},
                      TreeCase{"smallest_volume", SampleTree, 33 * kMiB},
                      TreeCase{"large_clusters", SampleTree, 33 * kGiB},
                      TreeCase{"largest_clusters", SampleTree, 5 * kGiB, 65536}),
    [](const auto& p) { return std::string(p.param.name); });

// The same dimensions as mkfs.fat -F 32 gives a file of that size.
TEST(FatWriterTest, BootSectorStatesWhatMkfsFatWould) {
    // The sizes run from the smallest volume up to 33 GiB, so the comparison covers several
    // cluster sizes that mkfs.fat chooses.
    for (const std::uint64_t size :
         {33 * kMiB, 300 * kMiB, 1 * kGiB, 9 * kGiB, 17 * kGiB, 33 * kGiB}) {
        TempDir dir;
        test::MakeFatImage(dir / "mkfs.img", size, {"-F", "32"});
        // No entries are given: only the empty volume's metadata is compared.
        const auto layout = WriteVolume(dir / "ours.img", {}, Geometry(size));
        ASSERT_TRUE(layout) << layout.error();
        std::ifstream mkfs(dir / "mkfs.img", std::ios::binary);
        std::ifstream ours(dir / "ours.img", std::ios::binary);
        std::string theirs_sector(512, '\0');
        std::string our_sector(512, '\0');
        mkfs.read(theirs_sector.data(), 512);
        ours.read(our_sector.data(), 512);
        // From bytes per sector to the backup boot sector, and the drive
        // number and signature byte.
        EXPECT_EQ(our_sector.substr(11, 41), theirs_sector.substr(11, 41)) << size;
        EXPECT_EQ(our_sector.substr(64, 3), theirs_sector.substr(64, 3)) << size;
        // Bytes 82 to 89 are the file system type field. The reserved bytes 52 to 63 and the
        // serial and label at 67 to 81 are not compared.
        EXPECT_EQ(our_sector.substr(82, 8), theirs_sector.substr(82, 8)) << size;
        ExpectClean(dir / "ours.img");
    }
}

// Two FATs of 256 MiB each, written as holes but for the clusters in use.
// (fsck.fat finds it clean too, but needs some 800 MB of memory for it.)
TEST(FatWriterTest, TwoTebibyteImage) {
    TempDir dir;
    const fs::path source = dir / "source";
    test::MakeSampleTree(source);
    const fs::path image = dir / "volume.img";
    const auto layout = WriteVolume(image, EntriesFor(source), Geometry(2048 * kGiB));
    ASSERT_TRUE(layout) << layout.error();
    struct stat st {};
    ASSERT_EQ(::stat(image.c_str(), &st), 0);
    // st_blocks counts 512-byte units, so this bounds the space the 2 TiB image really occupies on
    // disk.
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, 16 * kMiB);
    ExpectReadsBack(image.string(), source);
}

TEST(FatWriterTest, TwoTebibytesAreFat32WithTheLargestClusters) {
    const auto volume = ChooseFatVolume(2048 * kGiB, 0);
    ASSERT_TRUE(volume) << volume.error();
    EXPECT_EQ(volume->cluster_bytes(), 32768u);
    // 2 TiB is 2^32 sectors of 512 bytes, one more than 32 bits can count. The total is the
    // largest multiple of 63 that fits: 4294967295 / 63 is 68174084, times 63 gives 4294967292.
    EXPECT_EQ(volume->total_sectors, 0xFFFFFFFFu / 63 * 63);
    EXPECT_GT(volume->cluster_count, 65000000u);
    // Each 512-byte FAT sector holds 128 four-byte entries, and the first two entries are
    // reserved, so the FAT must cover cluster_count + 2 entries.
    EXPECT_GE(std::uint64_t{volume->fat_sectors} * 128, volume->cluster_count + 2ULL);
}

// A file that takes every cluster left fits exactly; one byte more is a
// cluster too many, and Plan says so before anything is written.
TEST(FatWriterTest, FillsTheLastClusterAndRefusesOneClusterMore) {
    TempDir dir;
    const fs::path source = dir / "source";
    WriteAll(source / "folder/small.txt", "small\n");
    WriteAll(source / "filler.bin", "x");
    const FatGeometry geometry = Geometry(40 * kMiB);
    // The probe plans with the 1-byte filler in place. That filler takes one cluster, which is why
    // one is added back to free_clusters().
    const auto probe = FatLayout::Plan(EntriesFor(source), geometry, test::InspectFile);
    ASSERT_TRUE(probe) << probe.error();
    const std::uint64_t filler = std::uint64_t{probe->free_clusters() + 1} * probe->cluster_bytes();
    WriteAll(source / "filler.bin", Pattern(filler, 7));

    const auto full = WriteVolume(dir / "full.img", EntriesFor(source), geometry);
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(full->free_clusters(), 0u);
    ExpectClean(dir / "full.img");
    ExpectReadsBack((dir / "full.img").string(), source);

    WriteAll(source / "filler.bin", Pattern(filler + 1, 7));
    const auto refused = FatLayout::Plan(EntriesFor(source), geometry, test::InspectFile);
    ASSERT_FALSE(refused);
    // This multiplies by 512, so it matches cluster_bytes() only while the planner picks 512-byte
    // clusters for 40 MiB. The refused plan needs exactly one cluster more than this.
    const std::uint64_t available = std::uint64_t{full->volume().cluster_count} * 512;
    EXPECT_NE(refused.error().find(std::to_string(available + 512) + " 字节"), std::string::npos)
        << refused.error();
    EXPECT_NE(refused.error().find(std::to_string(available) + " 字节"), std::string::npos)
        << refused.error();
}

// Reads size bytes (up to 4) as little-endian, working from the last byte down. For example, bytes
// 00 02 give 0x0200, which is 512.
std::uint32_t Le(const std::string& bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// A sparse source stays sparse in a sparse image, and the largest file
// FAT32 holds lies where mtools finds its clusters.
TEST(FatWriterTest, LargestFileFromASparseSource) {
    TempDir dir;
    const fs::path big = dir / "source/big.bin";
    // 4294967295 bytes is the largest size a 32-bit FAT size field can hold.
    const std::uint64_t size = 4 * kGiB - 1;
    fs::create_directories(big.parent_path());
    // truncate makes the file all hole. Only the pieces written below occupy disk blocks.
    RunTool({"truncate", "-s", std::to_string(size), big.string()});
    struct Piece {
        std::uint64_t at;
        std::string bytes;
    };
    // The pieces are the first bytes, a run crossing the 2 GiB mark, the last 777 bytes ending on
    // the file's final byte, and a MiB of explicitly written zeros that must read back as zeros.
    const Piece pieces[] = {{0, Pattern(1000, 1)},
                            {2 * kGiB + 123, Pattern(3 * kMiB, 2)},
                            {size - 777, Pattern(777, 3)},
                            {kGiB, std::string(kMiB, '\0')}};
    {
        std::fstream file(big, std::ios::in | std::ios::out | std::ios::binary);
        for (const Piece& piece : pieces) {
            file.seekp(static_cast<std::streamoff>(piece.at));
            file.write(piece.bytes.data(), static_cast<std::streamsize>(piece.bytes.size()));
        }
    }
    const fs::path image = dir / "volume.img";
    const auto layout =
        WriteVolume(image, EntriesFor(dir / "source"), Geometry(4 * kGiB + 512 * kMiB));
    ASSERT_TRUE(layout) << layout.error();
    struct stat st {};
    ASSERT_EQ(::stat(image.c_str(), &st), 0);
    // Only the written pieces and the metadata may occupy blocks, so the holes of the source must
    // stay holes in the image.
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, 64 * kMiB);

    EXPECT_NE(RunTool({"mdir", "-i", image.string(), "::/"}).text.find(" 4294967295 "),
              std::string::npos);
    const std::string chain = RunTool({"mshowfat", "-i", image.string(), "::/big.bin"}).text;
    std::smatch run;
    // The first "<a-b>" run that mshowfat prints must cover every cluster of the file, so the file
    // lies in one contiguous chain.
    ASSERT_TRUE(std::regex_search(chain, run, std::regex("<(\\d+)-(\\d+)>"))) << chain;
    const std::uint64_t first = std::stoull(run[1]);
    const std::uint64_t cluster = layout->cluster_bytes();
    EXPECT_EQ(std::stoull(run[2]) - first + 1, (size + cluster - 1) / cluster);
    const std::string boot = ReadAt(image, 0, 512);
    // The data area starts after the reserved sectors (the 2-byte field at 14) and two FATs (the
    // 4-byte sectors-per-FAT at 36). Both are in 512-byte sectors.
    const std::uint64_t data = (Le(boot, 14, 2) + 2ULL * Le(boot, 36, 4)) * 512;
    for (const Piece& piece : pieces) {
        // Cluster numbering starts at 2, so cluster N begins (N - 2) clusters into the data area.
        EXPECT_EQ(ReadAt(image, data + (first - 2) * cluster + piece.at, piece.bytes.size()),
                  piece.bytes)
            << piece.at;
    }
    // fsck.fat 4.2 counts the chain's bytes in 32 bits, and a chain of
    // 4 GiB comes to 0 there.
    const std::vector<std::string> overflow{
        "/big.bin", "  File size is 4294967295 bytes, cluster chain length is 0 bytes.",
        "  Truncating file to 0 bytes.", "", "Leaving filesystem unchanged."};
    // Passing these lines as complaints makes both checks expect exit code 1 and exactly this
    // text.
    ExpectClean(image, overflow);
    ExpectSyslinuxInstalls(image, overflow);
}

// A partition 1 MiB into a disk image: the partition table stays, mtools
// finds the volume at the offset and syslinux installs there.
TEST(FatWriterTest, VolumeInsideAPartition) {
    TempDir dir;
    const fs::path source = dir / "source";
    test::MakeSampleTree(source);
    const fs::path image = dir / "disk.img";
    RunTool({"truncate", "-s", "64M", image.string()});
    // The partition starts at sector 2048, which is 1 MiB, has type c and is marked bootable. The
    // first MiB is saved so it can be compared after writing.
    RunTool({"sh", "-c", "printf 'start=2048, type=c, bootable\\n' | sfdisk -q " + image.string()});
    const std::string table = ReadAll(image).substr(0, kMiB);

    FatGeometry geometry = Geometry(63 * kMiB);
    geometry.offset = kMiB;
    // hidden_sectors is the number of sectors before the volume: 1 MiB / 512 = 2048, matching the
    // partition's start.
    geometry.hidden_sectors = 2048;
    const auto layout = WriteVolume(image, EntriesFor(source), geometry);
    ASSERT_TRUE(layout) << layout.error();
    // Nothing before the offset may change, and the file may not grow past 64 MiB.
    EXPECT_EQ(ReadAll(image).substr(0, kMiB), table);
    EXPECT_EQ(fs::file_size(image), 64 * kMiB);

    // The "@@1M" suffix tells mtools to find the volume 1 MiB into the file.
    const std::string drive = image.string() + "@@1M";
    EXPECT_NE(RunTool({"mdir", "-i", drive, "::/"}).text.find("isolinux"), std::string::npos);
    ExpectReadsBack(drive, source);
    RunTool({"syslinux", "--offset", std::to_string(kMiB), "--install", image.string()});
    const fs::path partition = dir / "partition.img";
    // fsck.fat checks a whole file, so the partition is copied out on its own. conv=sparse keeps
    // that copy from filling in the holes.
    RunTool({"dd", "if=" + image.string(), "of=" + partition.string(), "bs=1M", "skip=1",
             "conv=sparse", "status=none"});
    const test::FsckReport report = test::Fsck(partition);
    EXPECT_EQ(report.exit_code, 0);
    EXPECT_TRUE(report.complaints.empty()) << ::testing::PrintToString(report.complaints);
    EXPECT_FALSE(test::DriveFile(partition, "/ldlinux.sys").empty());
}

TEST(FatWriterTest, RefusesWhatFatCannotHoldBeforeWriting) {
    TempDir dir;
    WriteAll(dir / "a.txt", "a");
    const std::string a = (dir / "a.txt").string();
    struct Case {
        const char* what;
        std::vector<FatWriteEntry> entries;
        FatGeometry geometry;
        const char* mentions;
    };
    FatGeometry odd_offset = Geometry(40 * kMiB);
    // 1000 is not a multiple of the 512-byte sector.
    odd_offset.offset = 1000;
    FatGeometry bad_label = Geometry(40 * kMiB);
    // FAT volume labels hold at most 11 characters; this one has 14.
    bad_label.label = "TOO LONG LABEL";
    // Entries are given as drive path, source, folder flag and size. Each case breaks one rule,
    // and the error must contain the case's mentions text.
    const Case cases[] = {
        {"same name but for case",
         {MakeDriveEntry("/A.TXT", a, false, 1), MakeDriveEntry("/a.txt", a, false, 1)},
         Geometry(40 * kMiB),
         "a.txt"},
        {"parent not listed",
         {MakeDriveEntry("/missing/a.txt", a, false, 1)},
         Geometry(40 * kMiB),
         "/missing/a.txt"},
        {"not from the root", {MakeDriveEntry("a.txt", a, false, 1)}, Geometry(40 * kMiB), "a.txt"},
        {"a colon", {MakeDriveEntry("/a:b.txt", a, false, 1)}, Geometry(40 * kMiB), "/a:b.txt"},
        {"a trailing dot", {MakeDriveEntry("/a.", a, false, 1)}, Geometry(40 * kMiB), "/a."},
        {"bad UTF-8", {MakeDriveEntry("/\xC3(", a, false, 1)}, Geometry(40 * kMiB), "UTF-8"},
        {"too long a name",
         {MakeDriveEntry("/" + std::string(256, 'n'), a, false, 1)},
         Geometry(40 * kMiB),
         "255"},
        {"4 GiB",
         {MakeDriveEntry("/a.txt", a, false, 4 * kGiB)},
         Geometry(40 * kMiB),
         "4 GiB 减 1 字节"},
        {"too small for FAT32", {}, Geometry(32 * kMiB), "65525"},
        {"odd cluster size", {}, Geometry(40 * kMiB, 3000), "3000"},
        {"offset inside a sector", {}, odd_offset, "1000"},
        {"bad label", {}, bad_label, "TOO LONG LABEL"},
        {"source gone",
         {MakeDriveEntry("/gone.txt", dir / "gone.txt", false, 1)},
         Geometry(40 * kMiB),
         "gone.txt"},
        {"size not the source's",
         {MakeDriveEntry("/a.txt", a, false, 2)},
         Geometry(40 * kMiB),
         "a.txt"},
        {"no source",
         {MakeDriveEntry("/a.txt", fs::path{}, false, 1)},
         Geometry(40 * kMiB),
         "/a.txt"},
    };
    for (const Case& c : cases) {
        // Only Plan runs here, so no refused case ever writes an image.
        const auto layout = FatLayout::Plan(Layout(c.entries), c.geometry, test::InspectFile);
        ASSERT_FALSE(layout) << c.what;
        EXPECT_NE(layout.error().find(c.mentions), std::string::npos)
            << c.what << ": " << layout.error();
    }
}

}  // namespace
}  // namespace brinlo::fat
