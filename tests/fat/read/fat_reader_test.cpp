// The FAT reader against volumes made and filled by the real tools
// (mkfs.fat, mtools, sfdisk), and against volumes broken on purpose.
#include "fat/read/fat_reader.h"

#include <gtest/gtest.h>

#include "tests/fat/image_files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "tests/fat/real_tools.h"

namespace brinlo::fat {
namespace {

namespace fs = std::filesystem;
using test::Argv;
using test::MakeFatImage;
using test::ReadAll;
using test::RunTool;
using test::TempDir;
using test::WriteAll;

constexpr std::uint64_t kMiB = 1024 * 1024;

// mtools' name for a volume, "disk.img@@1048576" for one inside a disk.
std::string Drive(const fs::path& image, std::uint64_t offset = 0) {
    // Offset 0 names the image file itself; any other offset uses mtools' "@@" form.
    return offset == 0 ? image.string() : image.string() + "@@" + std::to_string(offset);
}

// Copies everything in `dir` into the drive's root, as mcopy -s does.
void CopyTree(const fs::path& dir, const std::string& drive) {
    Argv argv{"mcopy", "-s", "-i", drive};
    for (const auto& item : fs::directory_iterator(dir)) argv.push_back(item.path().string());
    argv.push_back("::/");
    RunTool(argv);
}

// "f3.bin" from ("f", 3, ".bin"); built by appending, which GCC 12 does not
// take for an overlapping copy as it does with "f" + std::to_string(3).
std::string Numbered(std::string_view before, int number, std::string_view after = "") {
    std::string out(before);
    out += std::to_string(number);
    out += after;
    return out;
}

// Deterministic content: the same size and seed always give the same bytes, and each byte is the
// low 8 bits of one mt19937 output.
std::string Bytes(std::uint64_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xFF);
    return out;
}

// Long names, Chinese names, 8.3 names in each case, an empty file, sizes
// around the cluster size, a folder of many entries and 30 nested folders.
void MakeTree(const fs::path& dir, std::uint32_t cluster) {
    WriteAll(dir / "说明文件.txt", "中文内容\n");
    WriteAll(dir / "A very long file name with spaces.txt", "long\n");
    WriteAll(dir / "lower.txt", "lower\n");
    WriteAll(dir / "mixed.TXT", "base in lower case\n");
    WriteAll(dir / "UPPER.txt", "extension in lower case\n");
    WriteAll(dir / "PLAIN.TXT", "plain\n");
    WriteAll(dir / "empty.bin", "");
    // 100003 is not a multiple of any case's cluster size (100003 = 195 × 512 + 163), so the last
    // cluster is partly used.
    WriteAll(dir / "odd.bin", Bytes(100003, 1));
    // Exactly three clusters, so the last cluster is full and the chain must end right at the
    // size.
    WriteAll(dir / "exact.bin", Bytes(std::uint64_t{cluster} * 3, 2));
    WriteAll(dir / "els/server/服务器配置.cfg", "server\n");
    for (int i = 0; i < 40; ++i) {
        // A 27- or 28-character name takes three long-name entries plus the short entry, 128
        // bytes. 40 × 128 = 5120 bytes is more than the largest cluster (4096), so the folder
        // needs more than one cluster in every case.
        WriteAll(dir / "many" / Numbered("file_with_a_long_name_", i, ".txt"), std::to_string(i));
    }
    fs::path deep = dir;
    // Builds dir/d1/d2/.../d30.
    for (int level = 1; level <= 30; ++level) deep /= Numbered("d", level);
    WriteAll(deep / "leaf.txt", "deep\n");
}

// Joins the pieces that ReadFile passes in order. On a failed read, the partial content is dropped
// and only the error is returned.
std::expected<std::string, std::string> Content(const FatVolume& volume, const FatEntry& file) {
    std::string out;
    auto read = volume.ReadFile(file, [&](std::span<const std::uint8_t> piece) {
        out.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    });
    if (!read) return std::unexpected(read.error());
    return out;
}

// Empty lines are dropped, so trailing newlines in a tool's output add nothing.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Every path on the drive as `mdir -/ -a -b` prints it, folders with a "/".
std::vector<std::string> MdirTree(const std::string& drive) {
    std::vector<std::string> paths;
    for (const std::string& line :
         Lines(RunTool({"mdir", "-/", "-a", "-b", "-i", drive, "::/"}).text)) {
        // Dropping the leading "::" turns "::/a/b" into "/a/b", the reader's own path form.
        paths.push_back(line.starts_with("::") ? line.substr(2) : line);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> Paths(const std::vector<FatEntry>& entries) {
    std::vector<std::string> paths;
    // Folders get a trailing "/" to match mdir. Both lists are sorted, so only the set of paths is
    // compared, not the walk's order.
    for (const FatEntry& e : entries) paths.push_back(e.folder ? e.path + "/" : e.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::uint64_t DigitsOf(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    // Joins every digit in the text: "1,234 bytes" gives 1234, and text without digits gives 0.
    // Separate numbers would run together, so callers pass a piece holding one number.
    return digits.empty() ? 0 : std::stoull(digits);
}

// mtools' "NNN bytes free" line.
std::uint64_t MdirFree(const std::string& drive) {
    for (const std::string& line : Lines(RunTool({"mdir", "-i", drive, "::/"}).text)) {
        if (line.find("bytes free") != std::string::npos) return DigitsOf(line);
    }
    // Returning 0 after the failure makes the caller's comparison fail too.
    ADD_FAILURE() << "no free space in the mdir listing";
    return 0;
}

// fsck.fat counts from the FAT too: "image: 7 files, 6/8167 clusters".
std::uint64_t FsckFreeClusters(const std::string& image) {
    // It exits with 1 when it finds the FSInfo count wrong, and counts anyway.
    const std::vector<std::string> lines =
        Lines(test::RunCaptured({"fsck.fat", "-n", "-v", image}).text);
    // With no output there is nothing to count.
    if (lines.empty()) return 0;
    const std::string& last = lines.back();
    // Worked through "image: 7 files, 6/8167 clusters": the substring from the last ", " up to the
    // "/" is ", 6", so used is 6. The substring from "/" is "/8167 clusters", so 8167 − 6 = 8161
    // free clusters are returned.
    const std::size_t slash = last.rfind('/');
    const std::size_t comma = last.rfind(", ");
    const std::uint64_t used = DigitsOf(last.substr(comma, slash - comma));
    return DigitsOf(last.substr(slash)) - used;
}

// One mkfs.fat setup: the image size, the mkfs arguments, and the FAT type and cluster bytes the
// reader must report.
struct FatCase {
    const char* name;
    std::uint64_t size;
    std::vector<std::string> mkfs;
    FatType type;
    std::uint32_t cluster;
};

// Lets gtest print a failing case by its name.
void PrintTo(const FatCase& c, std::ostream* os) { *os << c.name; }

// Cluster bytes are sectors per cluster times sector size: -s 2 × 512 = 1024, -s 4 × 512 = 2048,
// -s 1 × 512 = 512, and -S 4096 -s 1 = 4096.
const FatCase kFatCases[] = {
    {"fat12", 3 * kMiB, {"-F", "12", "-s", "2"}, FatType::kFat12, 1024},
    {"fat16", 32 * kMiB, {"-F", "16", "-s", "4"}, FatType::kFat16, 2048},
    {"fat32", 64 * kMiB, {"-F", "32", "-s", "1"}, FatType::kFat32, 512},
    {"fat32_4k_sectors", 300 * kMiB, {"-F", "32", "-S", "4096", "-s", "1"}, FatType::kFat32, 4096},
};

class FatTreeTest : public ::testing::TestWithParam<FatCase> {};

TEST_P(FatTreeTest, ReadsBackWhatMtoolsWrote) {
    const FatCase& c = GetParam();
    TempDir dir;
    const fs::path image = dir / "fat.img";
    // A fresh volume must match mdir's free space and walk to an empty list before anything is
    // copied in.
    MakeFatImage(image, c.size, c.mkfs);
    {
        auto fresh = test::OpenImage(image.string());
        ASSERT_TRUE(fresh) << fresh.error();
        EXPECT_EQ(fresh->type(), c.type);
        EXPECT_EQ(fresh->cluster_bytes(), c.cluster);
        EXPECT_EQ(fresh->FreeBytes(), MdirFree(image.string()));
        ASSERT_TRUE(fresh->Walk());
        EXPECT_TRUE(fresh->Walk()->empty());
    }
    MakeTree(dir / "src", c.cluster);
    CopyTree(dir / "src", image.string());

    auto volume = test::OpenImage(image.string());
    ASSERT_TRUE(volume) << volume.error();
    EXPECT_EQ(volume->FreeBytes(), MdirFree(image.string()));
    // fsck.fat counts free clusters from the FAT, so clusters × cluster bytes must equal the
    // reader's figure as well.
    EXPECT_EQ(volume->FreeBytes(), FsckFreeClusters(image.string()) * c.cluster);

    const auto walk = volume->Walk();
    ASSERT_TRUE(walk) << walk.error();
    EXPECT_EQ(Paths(*walk), MdirTree(image.string()));

    // Depth first: a folder's whole subtree follows it directly.
    for (std::size_t i = 0; i < walk->size(); ++i) {
        if (!(*walk)[i].folder) continue;
        const std::string prefix = (*walk)[i].path + "/";
        const auto inside = [&](const FatEntry& e) { return e.path.starts_with(prefix); };
        const auto count = std::count_if(walk->begin(), walk->end(), inside);
        const auto first = walk->begin() + static_cast<std::ptrdiff_t>(i) + 1;
        EXPECT_TRUE(std::all_of(first, first + count, inside)) << (*walk)[i].path;
    }

    fs::create_directory(dir / "out");
    // mtools extracts everything, so each file is checked against mtools' copy as well as against
    // the source.
    RunTool({"mcopy", "-s", "-n", "-i", image.string(), "::/*", (dir / "out").string()});
    for (const FatEntry& e : *walk) {
        if (e.folder) continue;
        // substr(1) drops the leading "/" so the path joins under the output folder.
        const std::string expected = ReadAll(dir / "out" / e.path.substr(1));
        const auto content = Content(*volume, e);
        ASSERT_TRUE(content) << content.error();
        EXPECT_EQ(e.size, expected.size()) << e.path;
        EXPECT_TRUE(*content == expected) << e.path;
        EXPECT_TRUE(*content == ReadAll(dir / "src" / e.path.substr(1))) << e.path;
    }

    const auto root = volume->List("/");
    ASSERT_TRUE(root) << root.error();
    std::vector<std::string> names;
    for (const FatEntry& e : *root) names.push_back(e.name);
    for (const char* name : {"说明文件.txt", "A very long file name with spaces.txt", "lower.txt",
                             "mixed.TXT", "UPPER.txt", "PLAIN.TXT", "empty.bin", "els"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    const auto many = volume->List("/many");
    ASSERT_TRUE(many) << many.error();
    // "/many" holds exactly the 40 files, so the listing must not count any "." or ".." entries.
    EXPECT_EQ(many->size(), 40u);
}

// Names each instance after its case, e.g. MkfsFat/FatTreeTest.ReadsBackWhatMtoolsWrote/fat12.
INSTANTIATE_TEST_SUITE_P(MkfsFat, FatTreeTest, ::testing::ValuesIn(kFatCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FatReaderTest, FindsPathsAsFatComparesNames) {
    TempDir dir;
    const fs::path image = dir / "fat.img";
    MakeFatImage(image, 32 * kMiB, {"-F", "16"});
    MakeTree(dir / "src", 2048);
    CopyTree(dir / "src", image.string());
    auto volume = test::OpenImage(image.string());
    ASSERT_TRUE(volume) << volume.error();

    struct Case {
        std::string path;
        std::optional<std::string> found;  // the path as stored
    };
    // The query starts with "/D1" where "d1" is stored, so a case-insensitive match is needed at
    // the top of a 30-level path.
    std::string deep = "/D1";
    std::string deep_stored = "/d1";
    for (int level = 2; level <= 30; ++level) {
        deep += Numbered("/d", level);
        deep_stored += Numbered("/d", level);
    }
    // Lookups ignore case, accept a missing leading "/" or a doubled "/", and find a long name
    // through its short alias AVERYL~1.TXT. Each returns the path as stored. The last three match
    // nothing: a missing name, a file used as a folder, and a name with extra characters.
    const Case cases[] = {
        {"/", "/"},
        {"/LOWER.TXT", "/lower.txt"},
        {"lower.txt", "/lower.txt"},
        {"/说明文件.TXT", "/说明文件.txt"},
        {"/els//SERVER/服务器配置.CFG", "/els/server/服务器配置.cfg"},
        {"/AVERYL~1.TXT", "/A very long file name with spaces.txt"},
        {deep + "/LEAF.txt", deep_stored + "/leaf.txt"},
        {"/missing.txt", std::nullopt},
        {"/lower.txt/inside", std::nullopt},
        {"/说明文件.txt2", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = volume->Find(c.path);
        // Not finding a path is not an error: the outer result succeeds and the inner optional is
        // empty.
        ASSERT_TRUE(found) << found.error();
        EXPECT_EQ(found->has_value(), c.found.has_value()) << c.path;
        if (*found && c.found) {
            EXPECT_EQ((*found)->path, *c.found);
        }
    }

    const auto leaf = volume->List(deep);
    ASSERT_TRUE(leaf) << leaf.error();
    ASSERT_EQ(leaf->size(), 1u);
    EXPECT_EQ((*leaf)[0].path, deep_stored + "/leaf.txt");

    // A missing folder and a file given to List are errors, each with its own fixed text.
    const auto not_there = volume->List("/missing");
    ASSERT_FALSE(not_there);
    EXPECT_NE(not_there.error().find("找不到 /missing"), std::string::npos) << not_there.error();
    const auto not_folder = volume->List("/lower.txt");
    ASSERT_FALSE(not_folder);
    EXPECT_NE(not_folder.error().find("不是文件夹"), std::string::npos) << not_folder.error();
    const auto folder = volume->Find("/els");
    ASSERT_TRUE(folder && *folder);
    // Reading a folder as a file must fail.
    EXPECT_FALSE(volume->ReadFile(**folder, [](auto) {}));
}

TEST(FatReaderTest, ReadsAFileSpreadOverFragments) {
    TempDir dir;
    const fs::path image = dir / "fat.img";
    constexpr std::uint32_t kCluster = 2048;
    MakeFatImage(image, 32 * kMiB, {"-F", "16", "-s", "4"});
    // Each file is 3 × 2048 + 100 = 6244 bytes, four clusters, and a fresh volume places them one
    // after another.
    for (int i = 0; i < 10; ++i) {
        WriteAll(dir / "src" / Numbered("f", i, ".bin"),
                 Bytes(3 * kCluster + 100, static_cast<unsigned>(i)));
    }
    CopyTree(dir / "src", image.string());
    // The first clusters are taken before deletion, so the new file can be compared with where f0
    // was and where f9 still is.
    auto before = test::OpenImage(image.string());
    ASSERT_TRUE(before) << before.error();
    const auto f0 = before->Find("/f0.bin");
    const auto f9 = before->Find("/f9.bin");
    ASSERT_TRUE(f0 && *f0 && f9 && *f9);
    // Deleting f0, f2, f4, f6 and f8 leaves five holes of four clusters, each followed by a kept
    // file.
    for (int i = 0; i < 10; i += 2) {
        RunTool({"mdel", "-i", image.string(), Numbered("::/f", i, ".bin")});
    }
    // 30 × 2048 + 7 bytes needs 31 clusters, far more than one four-cluster hole.
    const std::string big = Bytes(30 * kCluster + 7, 99);
    WriteAll(dir / "big.bin", big);
    RunTool({"mcopy", "-i", image.string(), (dir / "big.bin").string(), "::/big.bin"});

    auto volume = test::OpenImage(image.string());
    ASSERT_TRUE(volume) << volume.error();
    const auto found = volume->Find("/big.bin");
    ASSERT_TRUE(found && *found);
    // It starts in the first hole, before a kept file, and is larger than
    // the hole: its chain must jump.
    EXPECT_EQ((*found)->first_cluster, (*f0)->first_cluster);
    EXPECT_LT((*found)->first_cluster, (*f9)->first_cluster);
    const auto content = Content(*volume, **found);
    ASSERT_TRUE(content) << content.error();
    EXPECT_TRUE(*content == big);
    // DriveFile gives mtools' own reading of the file, a second reference beside the written
    // bytes.
    EXPECT_TRUE(*content == test::DriveFile(image, "/big.bin"));
    EXPECT_EQ(volume->FreeBytes(), MdirFree(image.string()));
}

TEST(FatReaderTest, ReadsAPartitionInsideAWholeDiskImage) {
    TempDir dir;
    const std::string disk = (dir / "disk.img").string();
    constexpr std::uint64_t kOffset = kMiB;
    RunTool({"truncate", "-s", "80M", disk});
    // The partition starts at sector 2048, which is 2048 × 512 bytes = 1 MiB = kOffset.
    RunTool({"sh", "-c", "printf 'start=2048, type=c, bootable\\n' | sfdisk -q " + disk});
    // mkfs.fat formats from the same sector 2048 and makes 79 × 1024 KiB = 79 MiB, which fits in
    // the 80 MiB disk after the first MiB.
    RunTool({"mkfs.fat", "-F", "32", "--offset", "2048", disk, std::to_string(79 * 1024)});
    MakeTree(dir / "src", 512);
    CopyTree(dir / "src", Drive(disk, kOffset));

    auto volume = test::OpenImage(disk, kOffset);
    ASSERT_TRUE(volume) << volume.error();
    EXPECT_EQ(volume->type(), FatType::kFat32);
    const auto walk = volume->Walk();
    ASSERT_TRUE(walk) << walk.error();
    EXPECT_EQ(Paths(*walk), MdirTree(Drive(disk, kOffset)));
    EXPECT_EQ(volume->FreeBytes(), MdirFree(Drive(disk, kOffset)));
    const auto odd = volume->Find("/odd.bin");
    ASSERT_TRUE(odd && *odd);
    const auto content = Content(*volume, **odd);
    ASSERT_TRUE(content) << content.error();
    EXPECT_TRUE(*content == ReadAll(dir / "src/odd.bin"));
    const auto boot = volume->BootSector();
    ASSERT_TRUE(boot) << boot.error();
    // Bytes 82 to 86 of a FAT32 boot sector hold the type text, so BootSector must return the
    // partition's first sector and not the disk's.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(boot->data()) + 82, 5), "FAT32");

    // The disk's own first sector holds the partition table, not FAT.
    const auto whole = test::OpenImage(disk);
    ASSERT_FALSE(whole);
    EXPECT_NE(whole.error().find("不是 FAT 文件系统"), std::string::npos) << whole.error();
}

// Overwrites bytes in place; images can be large and sparse.
void Patch(const fs::path& image, std::uint64_t at, const std::string& bytes) {
    // Opening for reading and writing keeps the file's length and contents, so only the given
    // bytes change.
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An ASSERT inside a helper returns only from Patch, and the calling test goes on.
    ASSERT_TRUE(file) << image;
}

std::string ReadHead(const fs::path& image, std::size_t bytes) {
    std::ifstream file(image, std::ios::binary);
    std::string head(bytes, '\0');
    file.read(head.data(), static_cast<std::streamsize>(bytes));
    // gcount trims the string to what was actually read, so a file shorter than `bytes` gives a
    // shorter string.
    head.resize(static_cast<std::size_t>(file.gcount()));
    return head;
}

// Little-endian with the low byte first: Le(0x1234, 2) is "\x34\x12".
std::string Le(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// Builds the value from its highest byte down: bytes 0x00, 0x02 at offsets 11 and 12 give 0x0200 =
// 512.
std::uint32_t ImageLe(const std::string& content, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<std::uint8_t>(content[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

TEST(FatReaderTest, CountsFreeSpaceFromTheFatNotFromFsInfo) {
    struct Case {
        const char* name;
        std::uint64_t size;
        std::vector<std::string> mkfs;
    };
    const Case cases[] = {
        {"fat32", 64 * kMiB, {"-F", "32", "-s", "1"}},
        {"fat32_16g", 16 * 1024 * kMiB, {"-F", "32"}},  // sparse: the FAT is 16 MiB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path image = dir / "fat.img";
        MakeFatImage(image, c.size, c.mkfs);
        WriteAll(dir / "src/a.bin", Bytes(300000, 5));
        WriteAll(dir / "src/b/c.txt", "c");
        CopyTree(dir / "src", image.string());
        const std::uint64_t real = MdirFree(image.string());
        auto volume = test::OpenImage(image.string());
        ASSERT_TRUE(volume) << volume.error();
        EXPECT_EQ(volume->FreeBytes(), real);

        const std::string content = ReadHead(image, 64 * 1024);
        // Bytes 11–12 of the boot sector hold the sector size, and bytes 48–49 hold the FAT32
        // FSInfo sector number.
        const std::uint32_t sector_bytes = ImageLe(content, 11, 2);
        const std::uint32_t fs_info = ImageLe(content, 48, 2);
        // Makes sure the sector found is FSInfo before anything in it is patched.
        ASSERT_EQ(ImageLe(content, std::size_t{fs_info} * sector_bytes, 4), 0x41615252u);
        // Byte 488 of FSInfo holds its free-cluster count. Writing a huge value there must not
        // change the reader's result, which is counted from the FAT.
        Patch(image, std::uint64_t{fs_info} * sector_bytes + 488, Le(0x7FFFFFF0, 4));
        auto stale = test::OpenImage(image.string());
        ASSERT_TRUE(stale) << stale.error();
        EXPECT_EQ(stale->FreeBytes(), real);
        EXPECT_EQ(stale->FreeBytes(), FsckFreeClusters(image.string()) * stale->cluster_bytes());
    }
}

// Names written by other systems than mtools: characters outside the BMP,
// long names whose checksum no longer fits, 8.3 names in GBK.
TEST(FatReaderTest, DecodesNamesMtoolsDoesNotWrite) {
    struct Case {
        std::string file;    // as copied in
        std::string needle;  // found in the image
        std::size_t at;      // the patch's place after the needle's start
        std::string bytes;
        std::string name;  // as read afterwards
    };
    // UTF-16LE text as it is stored in long-name entries; the length is given because the strings
    // contain NUL bytes.
    const std::string utf16_x("X\0s\0m\0i\0l\0", 10);
    const std::string utf16_l("L\0o\0n\0e\0", 8);
    const std::string utf16_c("C\0h\0e\0c\0k\0", 10);
    // The four bytes replace "X" and "s" with a surrogate pair, read back as 😀. Two bytes replace
    // "L" with a lone high surrogate, read back as U+FFFD. A zeroed checksum makes the long name
    // unusable, so the short name CHECK.TXT is shown. Four GBK bytes replace the start of the 8.3
    // name "GB      TXT".
    const Case cases[] = {
        {"Xsmile.txt", utf16_x, 0, std::string("\x3D\xD8\x00\xDE", 4), "😀mile.txt"},
        {"Lone.txt", utf16_l, 0, std::string("\x00\xD8", 2), "\xEF\xBF\xBDone.txt"},
        // The checksum sits in byte 13 of a long-name entry, 12 after its text.
        {"Check.txt", utf16_c, 12, std::string(1, '\0'), "CHECK.TXT"},
        {"GB.TXT", "GB      TXT", 0, "\xD6\xD0\xCE\xC4", "中文.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path image = dir / "fat.img";
        MakeFatImage(image, 32 * kMiB, {"-F", "16"});
        WriteAll(dir / "src" / c.file, "x");
        CopyTree(dir / "src", image.string());
        const std::string content = ReadHead(image, kMiB);
        const std::size_t found = content.find(c.needle);
        ASSERT_NE(found, std::string::npos);
        Patch(image, found + c.at, c.bytes);

        auto volume = test::OpenImage(image.string());
        ASSERT_TRUE(volume) << volume.error();
        const auto root = volume->List("/");
        ASSERT_TRUE(root) << root.error();
        ASSERT_EQ(root->size(), 1u);
        EXPECT_EQ((*root)[0].name, c.name);
        const auto again = volume->Find("/" + c.name);
        ASSERT_TRUE(again && *again);
        // Finding the file by its decoded name must give the same one-byte file.
        EXPECT_EQ((*again)->size, 1u);
    }
}

// A FAT16 volume with a file of five clusters and two nested folders,
// broken in one way per case.
class BrokenVolumeTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kCluster = 2048;

    void SetUp() override {
        image_ = dir_ / "fat.img";
        MakeFatImage(image_, 16 * kMiB, {"-F", "16", "-s", "4"});
        // 5 × 2048 − 10 = 10230 bytes, five clusters with the last not full.
        WriteAll(dir_ / "src/chain.bin", Bytes(5 * kCluster - 10, 3));
        WriteAll(dir_ / "src/sub/inner/x.txt", "x");
        CopyTree(dir_ / "src", image_.string());
        auto volume = test::OpenImage(image_.string());
        ASSERT_TRUE(volume) << volume.error();
        chain_ = Cluster(*volume, "/chain.bin");
        sub_ = Cluster(*volume, "/sub");
        const std::string content = ReadHead(image_, 512);
        const std::uint32_t sector = ImageLe(content, 11, 2);
        // Boot-sector layout for FAT16: reserved sectors at 14, sectors per FAT at 22, number of
        // FATs at 16, and root entries at 17, each entry 32 bytes. The root folder follows all FAT
        // copies, and the data area follows the root folder.
        fat_start_ = std::uint64_t{ImageLe(content, 14, 2)} * sector;
        fat_bytes_ = std::uint64_t{ImageLe(content, 22, 2)} * sector;
        fats_ = static_cast<std::uint8_t>(content[16]);
        root_start_ = fat_start_ + fats_ * fat_bytes_;
        data_start_ = root_start_ + ImageLe(content, 17, 2) * 32ULL;
    }

    // After a failed expectation it returns 0, so SetUp goes on and the test fails cleanly.
    static std::uint32_t Cluster(const FatVolume& volume, const std::string& path) {
        const auto found = volume.Find(path);
        EXPECT_TRUE(found && *found) << path;
        return found && *found ? (*found)->first_cluster : 0;
    }

    // FAT16 entries are two bytes each, and every FAT copy gets the same value, so a reader cannot
    // fall back on an intact copy. Example: cluster 5 is at fat_start_ + 10 in the first copy.
    void SetFat(std::uint32_t cluster, std::uint32_t value) {
        for (std::uint8_t i = 0; i < fats_; ++i) {
            Patch(image_, fat_start_ + i * fat_bytes_ + cluster * 2ULL, Le(value, 2));
        }
    }

    // The error of opening, walking and reading every file, or "".
    std::string FirstError() {
        // Returns the first error met, in the order open, walk, then each file's content.
        auto volume = test::OpenImage(image_.string());
        if (!volume) return volume.error();
        const auto walk = volume->Walk();
        if (!walk) return walk.error();
        for (const FatEntry& e : *walk) {
            if (e.folder) continue;
            if (auto content = Content(*volume, e); !content) return content.error();
        }
        return "";
    }

    TempDir dir_;
    fs::path image_;
    std::uint32_t chain_ = 0;
    std::uint32_t sub_ = 0;
    std::uint64_t fat_start_ = 0;
    std::uint64_t fat_bytes_ = 0;
    std::uint8_t fats_ = 0;
    std::uint64_t root_start_ = 0;
    std::uint64_t data_start_ = 0;
};

TEST_F(BrokenVolumeTest, IntactVolumeReadsWithoutError) { EXPECT_EQ(FirstError(), ""); }

TEST_F(BrokenVolumeTest, BrokenChainsAndFoldersAreNamedInTheError) {
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::vector<std::string> words;  // all in the error text
    };
    // The damage takes chain.bin to sit in the consecutive clusters chain_ to chain_+4. Pointing
    // the third cluster back to the first makes a loop, 0xFFFF ends the chain after two clusters,
    // 0xFFF0 points past the volume, 0 marks a free cluster, and 0xFFF7 is FAT16's bad-cluster
    // mark.
    const Case cases[] = {
        {"file chain loops", [&] { SetFat(chain_ + 2, chain_); }, {"/chain.bin", "循环"}},
        {"file chain ends early",
         [&] { SetFat(chain_ + 1, 0xFFFF); },
         {"/chain.bin", "比文件大小短"}},
        {"file chain leaves the volume",
         [&] { SetFat(chain_ + 1, 0xFFF0); },
         {"/chain.bin", "卷外的簇 65520"}},
        {"file chain runs into a free cluster",
         [&] { SetFat(chain_ + 1, 0); },
         {"/chain.bin", "空闲"}},
        {"file chain runs into a bad cluster",
         [&] { SetFat(chain_ + 3, 0xFFF7); },
         {"/chain.bin", "坏簇"}},
        {"folder chain loops", [&] { SetFat(sub_, sub_); }, {"/sub", "循环"}},
        {"folder points at its parent",
         [&] {
             // The short entry of the folder INNER (attribute 0x10) keeps its first cluster at
             // byte 26; setting it to sub_ makes inner point back at /sub.
             const std::size_t at = ReadHead(image_, kMiB).find("INNER      \x10");
             ASSERT_NE(at, std::string::npos);
             Patch(image_, at + 26, Le(sub_, 2));
         },
         {"/sub/inner", "目录循环"}},
        {"image cut short", [&] { fs::resize_file(image_, 8 * kMiB); }, {"超出", "不完整"}},
        {"image shorter than a sector", [&] { fs::resize_file(image_, 100); }, {"不是 FAT"}},
        {"no boot sector", [&] { Patch(image_, 510, std::string(2, '\0')); }, {"不是 FAT"}},
        {"odd sector size", [&] { Patch(image_, 11, Le(768, 2)); }, {"每扇区字节数 768"}},
        {"cluster size not a power of two", [&] { Patch(image_, 13, Le(3, 1)); }, {"每簇扇区数 3"}},
        {"FAT too small", [&] { Patch(image_, 22, Le(1, 2)); }, {"不是 FAT"}},
    };
    // Each case starts from the clean image, so damage from one case never carries into the next.
    const std::string clean = ReadAll(image_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(image_, clean);
        c.damage();
        const std::string error = FirstError();
        ASSERT_NE(error, "");
        for (const std::string& word : c.words) {
            EXPECT_NE(error.find(word), std::string::npos) << error;
        }
    }
}

TEST_F(BrokenVolumeTest, AFolderListedTwiceIsACycleNotAHang) {
    // Still the listing of one level is fine; only a walk goes round.
    const std::size_t at = ReadHead(image_, kMiB).find("INNER      \x10");
    ASSERT_NE(at, std::string::npos);
    Patch(image_, at + 26, Le(sub_, 2));
    auto volume = test::OpenImage(image_.string());
    ASSERT_TRUE(volume) << volume.error();
    EXPECT_TRUE(volume->List("/sub/inner/inner/inner"));
    EXPECT_FALSE(volume->Walk());
}

// Random damage to the metadata must end in a result or an error, never in
// a crash or a hang (run under the sanitizers too).
TEST_F(BrokenVolumeTest, RandomDamageNeverCrashes) {
    // The bytes that matter: the BPB, the FAT entries in use, the root
    // folder's first entries and those of /sub.
    const std::uint64_t sub_start = data_start_ + (sub_ - 2ULL) * kCluster;
    // Each pair is (first byte, length) of a region whose bytes may be damaged.
    const std::pair<std::uint64_t, std::uint64_t> targets[] = {
        {0, 64}, {fat_start_, 64}, {root_start_, 256}, {sub_start, 256}};
    // The copy reaches the end of /sub's first cluster, so writing it back from offset 0 restores
    // every target region each round.
    const std::string clean = ReadHead(image_, sub_start + kCluster);
    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    int opened = 0;
    int walked = 0;
    int refused = 0;
    for (int round = 0; round < 1000; ++round) {
        std::string damaged = clean;
        // One to four damaged bytes per round, each placed in a randomly chosen target region.
        const int hits = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < hits; ++i) {
            const auto& [from, length] = targets[random() % std::size(targets)];
            damaged[from + random() % length] = static_cast<char>(random() & 0xFF);
        }
        Patch(image_, 0, damaged);
        auto volume = test::OpenImage(image_.string());
        if (!volume) continue;
        ++opened;
        (void)volume->Find("/sub/inner/x.txt");
        (void)volume->List("/sub");
        auto walk = volume->Walk();
        if (!walk) {
            ++refused;
            continue;
        }
        ++walked;
        // Only crashes and hangs matter here; the results and errors are ignored.
        for (const FatEntry& e : *walk) (void)Content(*volume, e);
    }
    // Some damage must have been readable and some refused, or the test
    // proved nothing.
    EXPECT_GT(walked, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, walked);
}

}  // namespace
}  // namespace brinlo::fat
