// The writer of new volumes into files: a source that changed since the
// plan is refused by name, and holes stay holes.
#include "linux/write/sequential_writer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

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
using test::ReadAt;
using test::TempDir;
using test::WriteAll;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// Only the size is set; every other geometry field keeps its default.
FatGeometry Geometry(std::uint64_t size) {
    FatGeometry geometry;
    geometry.size = size;
    return geometry;
}

// The writer covers exactly the layout's byte range, from offset() up to end(); a failure to open
// comes back as the same error the write would give.
std::expected<void, std::string> WriteLayout(const FatLayout& layout, int fd,
                                             const std::function<void(std::uint64_t)>& progress) {
    auto out = SequentialWriter::Open(fd, layout.offset(), layout.end());
    if (!out) return std::unexpected(out.error());
    return layout.Write(*out, progress);
}

TEST(SequentialWriterTest, NamesASourceThatChangedSizeAfterPlanning) {
    TempDir dir;
    WriteAll(dir / "source/grows.txt", "12345");
    // The plan takes the source's size here, five bytes.
    const auto layout =
        FatLayout::Plan(EntriesFor(dir / "source"), Geometry(40 * kMiB), linux_port::InspectSource);
    ASSERT_TRUE(layout) << layout.error();
    // Growing to seven bytes after the plan must make the write fail with an error that names the
    // file.
    WriteAll(dir / "source/grows.txt", "1234567");
    linux_port::UniqueFd fd(
        ::open((dir / "volume.img").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    const auto written = WriteLayout(*layout, fd.get(), {});
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("grows.txt"), std::string::npos) << written.error();
}

// A gigabyte of zeros and a sparse source of a gigabyte take almost no
// room in the image, and the source's data lies where it belongs.
TEST(SequentialWriterTest, HolesOfZerosAndOfASparseSourceStayHoles) {
    TempDir dir;
    const fs::path source = dir / "sparse.bin";
    WriteAll(source, "");
    // Resizing an empty file makes the whole gigabyte a hole; only the piece written below takes
    // room.
    fs::resize_file(source, kGiB);
    std::string piece(3 * kMiB, '\0');
    // The bytes follow a non-zero pattern, so the piece cannot pass for a hole.
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 7 / 5);
    {
        std::fstream file(source, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(kGiB / 2 + 123));
        file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    const fs::path image = dir / "image.img";
    const UniqueFd fd(::open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd.valid());
    // The range is 2 GiB starting 1 MiB into the file: the head plus zeros fill the first
    // gigabyte, and the source fills the second.
    auto out = SequentialWriter::Open(fd.get(), kMiB, kMiB + 2 * kGiB);
    ASSERT_TRUE(out) << out.error();
    const std::string head(512, 'h');
    ASSERT_TRUE(
        out->Put(std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size())));
    // This puts the source at exactly kMiB + kGiB in the image.
    ASSERT_TRUE(out->PutZeros(kGiB - head.size()));
    const auto copied = out->PutFile(source, {}, kGiB, {});
    ASSERT_TRUE(copied) << copied.error();
    ASSERT_TRUE(out->Finish());

    // The size reaches the range's end even though the source's tail is a hole.
    EXPECT_EQ(fs::file_size(image), kMiB + 2 * kGiB);
    struct stat st {};
    ASSERT_EQ(::stat(image.c_str(), &st), 0);
    // st_blocks counts 512-byte units, so almost nothing beyond the head and the 3 MiB piece may
    // be allocated.
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, 16 * kMiB);
    EXPECT_EQ(ReadAt(image, kMiB, head.size()), head);
    // The piece lies at the source's start, kMiB + kGiB, plus its own offset in the source, kGiB /
    // 2 + 123.
    EXPECT_EQ(ReadAt(image, kMiB + kGiB + kGiB / 2 + 123, piece.size()), piece);
}

}  // namespace
}  // namespace brinlo::linux_port
