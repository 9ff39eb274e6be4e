// Reads past the page cache, and the comparison of a volume's files with
// their sources that uses them, on real files and real FAT images.
#include "linux/device/uncached_reads.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/drive_layout.h"
#include "linux/content_compare.h"
#include "linux/device/fd_block_device.h"
#include "linux/write/source_feed.h"
#include "linux/write/source_walk.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::RunTool;
using test::TempDir;
using test::WriteAll;

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
    return bytes;
}

TEST(UncachedReadsTest, ReadsWhatTheFileHoldsAtAnyOffsetAndLength) {
    TempDir dir;
    const fs::path file = dir / "volume.img";
    // Written and not synced: the reads must still see it.
    const std::string bytes = Pattern(3 * 1024 * 1024 + 123);
    WriteAll(file, bytes);
    const auto cached = FdBlockDevice::Open(file.string(), false);
    ASSERT_TRUE(cached) << cached.error();
    const auto reads = UncachedReads::Open(*cached, cached->fd(), "volume.img");
    if (!reads) GTEST_SKIP() << "the file system under " << dir.path() << " takes no O_DIRECT";

    // Small reads through the cache, large ones past it, at any alignment.
    const struct {
        std::uint64_t offset;
        std::size_t size;
    } cases[] = {{0, 1},
                 {1, 511},
                 {4095, 2},
                 {4096, 4096},
                 {4095, 300000},
                 {100, 1048576 + 3000},
                 {bytes.size() - 5, 5},
                 {0, bytes.size()}};
    for (const auto& [offset, size] : cases) {
        std::vector<std::uint8_t> out(size);
        ASSERT_TRUE(reads->ReadAt(offset, out)) << offset << "+" << size;
        EXPECT_TRUE(std::string(out.begin(), out.end()) == bytes.substr(offset, size))
            << offset << "+" << size;
    }
    std::vector<std::uint8_t> past(300000);
    const auto refused = reads->ReadAt(bytes.size() - 299990, past);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("volume.img"), std::string::npos) << refused.error();
}

// A FAT image with one folder copied in by mcopy, and the layout that says
// where each file came from, as a folder step lays it out.
struct CopiedTree {
    TempDir dir;
    fs::path tree = dir / "tree";
    fs::path image = dir / "fat.img";
    DriveLayout layout;

    CopiedTree() {
        WriteAll(tree / "small.txt", "small");
        WriteAll(tree / "inner" / "large.bin", Pattern(700000));
        WriteAll(tree / "说明.txt", "中文");
        test::MakeFatImage(image, 16 * 1024 * 1024, {"-F", "16"});
        RunTool({"mcopy", "-s", "-i", image.string(), tree.string(), "::/copy"});
        const std::vector<Step> steps{
            {1, StepKind::kCopyFolder, StepRole::kServerFolder, "tree", "/copy/"}};
        DiskWalk walk;
        layout = PlanDriveLayout(dir.path(), walk, steps, {});
    }
};

TEST(UncachedReadsTest, TheComparisonNamesExactlyTheFilesThatDiffer) {
    CopiedTree copied;
    auto cached = FdBlockDevice::Open(copied.image.string(), false);
    ASSERT_TRUE(cached) << cached.error();
    const auto uncached = UncachedReads::Open(*cached, cached->fd(), copied.image.string());
    std::vector<const fat::BlockDevice*> devices{&*cached};
    if (uncached) devices.push_back(&*uncached);
    const auto compare = [&](const fat::BlockDevice& device) {
        return CompareContents(device, 0, copied.layout, [](std::uint64_t, std::uint64_t) {});
    };
    // Several targets compared at once read each source file once: every
    // comparison must say what one alone says.
    const auto compare_shared = [&](const fat::BlockDevice& device) {
        constexpr std::size_t kTargets = 3;
        auto feed = std::make_shared<SourceFeed>(kTargets);
        std::vector<std::expected<void, std::string>> results(kTargets);
        {
            std::vector<std::jthread> threads;
            for (std::size_t seat = 0; seat < kTargets; ++seat) {
                threads.emplace_back([&, seat] {
                    results[seat] = CompareContents(
                        device, 0, copied.layout, [](std::uint64_t, std::uint64_t) {},
                        HeldSeat(FeedSeat{feed, seat}));
                });
            }
        }
        for (std::size_t seat = 1; seat < kTargets; ++seat) EXPECT_EQ(results[seat], results[0]);
        return results[0];
    };
    for (const fat::BlockDevice* device : devices) {
        const auto same = compare(*device);
        EXPECT_TRUE(same) << same.error();
        const auto same_shared = compare_shared(*device);
        EXPECT_TRUE(same_shared) << same_shared.error();
    }

    // One byte deep in the large file, at the same size; and one file longer.
    std::string large = ReadAll(copied.tree / "inner" / "large.bin");
    large[654321] = static_cast<char>(large[654321] ^ 1);
    WriteAll(copied.tree / "inner" / "large.bin", large);
    WriteAll(copied.tree / "small.txt", "small!");
    for (const fat::BlockDevice* device : devices) {
        using Compare = std::function<std::expected<void, std::string>(const fat::BlockDevice&)>;
        for (const Compare& way : {Compare(compare), Compare(compare_shared)}) {
            const auto differs = way(*device);
            ASSERT_FALSE(differs);
            EXPECT_NE(differs.error().find("/copy/inner/large.bin"), std::string::npos)
                << differs.error();
            EXPECT_NE(differs.error().find("/copy/small.txt"), std::string::npos)
                << differs.error();
            EXPECT_EQ(differs.error().find("说明.txt"), std::string::npos) << differs.error();
        }
    }
}

}  // namespace
}  // namespace brinlo::linux_port
