// Reading a source file while writing into a volume: what is no longer the
// file that was planned is refused by name, and nothing waits on a pipe.
#include "linux/write/source_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>

#include "core/layout_views.h"
#include "linux/write/sequential_writer.h"
#include "linux/write/source_walk.h"
#include "tests/support/scratch_files.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteAll;

std::expected<std::string, std::string> ReadWhole(const fs::path& path, std::uint64_t size) {
    return ReadWholeSource(path, {}, size);
}

TEST(ReadSourceTest, HandsOverExactlyThePlannedBytes) {
    TempDir dir;
    const std::string big(5 * 1024 * 1024 + 17, 'x');
    WriteAll(dir / "small.txt", "small");
    WriteAll(dir / "big.bin", big);
    EXPECT_EQ(ReadWhole(dir / "small.txt", 5), "small");
    EXPECT_EQ(ReadWhole(dir / "big.bin", big.size()), big);
    WriteAll(dir / "empty", "");
    EXPECT_EQ(ReadWhole(dir / "empty", 0), "");
}

TEST(ReadSourceTest, RefusesWhatChangedSinceThePlanByName) {
    TempDir dir;
    WriteAll(dir / "grew.txt", "longer than planned");
    WriteAll(dir / "shrank.txt", "x");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_directory(dir / "folder");
    struct Case {
        const char* name;
        std::uint64_t planned;
    };
    for (const Case& c : {Case{"grew.txt", 4}, Case{"shrank.txt", 4}, Case{"pipe", 4},
                          Case{"folder", 4}, Case{"gone.txt", 4}}) {
        const auto started = std::chrono::steady_clock::now();
        const auto read = ReadWhole(dir / c.name, c.planned);
        ASSERT_FALSE(read) << c.name;
        EXPECT_NE(read.error().find(c.name), std::string::npos) << read.error();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
            << c.name << " kept the reader waiting";
    }
}

// What the walk records of `path`, as the layout keeps it.
SourceIdentity Seen(const fs::path& path) {
    DiskWalk walk;
    const SourceInfo info = walk.Look(path);
    return {info.device, info.inode, info.link};
}

struct SwapCase {
    const char* name;
    bool link_walked;  // the walk met a link to a file in the tree, and followed it
    // What happens to the file between the walk and the reading.
    void (*swap)(const fs::path& file, const fs::path& dir);
    bool refused;
};

void Untouched(const fs::path&, const fs::path&) {}

void ForLinkOutside(const fs::path& file, const fs::path& dir) {
    fs::remove(file);
    fs::create_symlink(dir / "outside.txt", file);
}

void ForOtherFile(const fs::path& file, const fs::path& dir) {
    WriteAll(dir / "other.txt", "OUTSIDE!");
    fs::rename(dir / "other.txt", file);
}

// Both readers (the update's and the new volume's writer) check the file
// they open before handing over a byte of it.
TEST(OpenSourceTest, RefusesAFileSwappedSinceTheWalkBeforeAByteOfIt) {
    for (const SwapCase& c : {SwapCase{"untouched", false, Untouched, false},
                              SwapCase{"link_walked_untouched", true, Untouched, false},
                              SwapCase{"for_link_outside", false, ForLinkOutside, true},
                              SwapCase{"for_other_file", false, ForOtherFile, true},
                              SwapCase{"walked_link_retargeted", true, ForLinkOutside, true}}) {
        TempDir dir;
        WriteAll(dir / "outside.txt", "OUTSIDE!");
        WriteAll(dir / "tree/real.txt", "planned!");
        const fs::path file = dir / "tree/file.txt";
        if (c.link_walked) {
            fs::create_symlink("real.txt", file);
        } else {
            WriteAll(file, "planned!");
        }
        const SourceIdentity seen = Seen(file);
        ASSERT_TRUE(seen.known()) << c.name;
        ASSERT_EQ(seen.link, c.link_walked) << c.name;
        c.swap(file, dir.path());

        std::uint64_t handed = 0;
        const auto read = ReadSource(
            file, seen, 8,
            [&](std::span<const std::uint8_t> piece) -> std::expected<void, std::string> {
                handed += piece.size();
                return {};
            });
        const UniqueFd image(::open((dir / "image").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        auto out = SequentialWriter::Open(image.get(), 0, 1024 * 1024);
        ASSERT_TRUE(out) << out.error();
        const auto put = out->PutFile(file, seen, 8, {});
        // The plan reads a boot menu as the copy opens it.
        DriveLayout layout;
        layout.entries.push_back(MakeDriveEntry("/syslinux.cfg", file, false, 8));
        layout.entries.back().identity = seen;
        const auto failure = std::make_shared<std::string>();
        const auto planned = LayoutReader(layout, ReadWholeSource, failure)("/syslinux.cfg");
        EXPECT_EQ(read.has_value(), !c.refused) << c.name;
        EXPECT_EQ(put.has_value(), !c.refused) << c.name;
        EXPECT_EQ(planned.has_value(), !c.refused) << c.name;
        if (!c.refused) {
            EXPECT_EQ(planned, "planned!") << c.name;
            continue;
        }
        EXPECT_NE(failure->find(file.string()), std::string::npos) << *failure;
        EXPECT_EQ(handed, 0U) << c.name;
        EXPECT_EQ(out->position(), 0U) << c.name;
        EXPECT_NE(read.error().find(file.string()), std::string::npos) << read.error();
        EXPECT_NE(put.error().find(file.string()), std::string::npos) << put.error();
    }
}

}  // namespace
}  // namespace brinlo::linux_port
