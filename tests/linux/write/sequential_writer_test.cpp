// The writer of new volumes into files: a source that changed since the
// plan is refused by name.
#include "linux/write/sequential_writer.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "fat/fresh/fat_writer.h"
#include "linux/unique_fd.h"
#include "linux/write/source_files.h"
#include "tests/fat/file_sources.h"
#include "tests/support/scratch_files.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using fat::FatGeometry;
using fat::FatLayout;
using test::EntriesFor;
using test::TempDir;
using test::WriteAll;

constexpr std::uint64_t kMiB = 1024 * 1024;

FatGeometry Geometry(std::uint64_t size) {
    FatGeometry geometry;
    geometry.size = size;
    return geometry;
}

std::expected<void, std::string> WriteLayout(const FatLayout& layout, int fd,
                                             const std::function<void(std::uint64_t)>& progress) {
    auto out = SequentialWriter::Open(fd, layout.offset(), layout.end());
    if (!out) return std::unexpected(out.error());
    return layout.Write(*out, progress);
}

TEST(SequentialWriterTest, NamesASourceThatChangedSizeAfterPlanning) {
    TempDir dir;
    WriteAll(dir / "source/grows.txt", "12345");
    const auto layout =
        FatLayout::Plan(EntriesFor(dir / "source"), Geometry(40 * kMiB), linux_port::InspectSource);
    ASSERT_TRUE(layout) << layout.error();
    WriteAll(dir / "source/grows.txt", "1234567");
    linux_port::UniqueFd fd(
        ::open((dir / "volume.img").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    const auto written = WriteLayout(*layout, fd.get(), {});
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("grows.txt"), std::string::npos) << written.error();
}

}  // namespace
}  // namespace brinlo::linux_port
