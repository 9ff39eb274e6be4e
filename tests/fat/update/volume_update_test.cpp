// The engine that writes into existing volumes, over memory: an image made
// by mkfs.fat is read into a memory device, written there with sources
// that exist only in the test, then put back into a file for fsck.fat and
// mtools to judge. No platform is involved but the test's own.
#include "fat/update/volume_update.h"

#include <gtest/gtest.h>

#include <map>

#include "core/build_plan.h"
#include "core/layout_views.h"
#include "fat/memory_block_device.h"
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

    const fs::path written = dir / "written.img";
    WriteAll(written, std::string(memory.bytes().begin(), memory.bytes().end()));
    const test::FsckReport report = test::Fsck(written);
    EXPECT_EQ(report.exit_code, 0);
    EXPECT_EQ(report.complaints, std::vector<std::string>{});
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

}  // namespace
}  // namespace brinlo::fat
