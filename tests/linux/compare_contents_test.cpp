// The comparison after the copies, on a real image: a source whose bytes,
// size or presence no longer match the drive's copy is named, small files
// (read ahead on other threads) and large ones alike, and the rest not.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fat/fresh/fat_writer.h"
#include "linux/content_compare.h"
#include "linux/device/fd_block_device.h"
#include "linux/unique_fd.h"
#include "linux/write/sequential_writer.h"
#include "linux/write/source_files.h"
#include "tests/fat/file_sources.h"
#include "tests/support/scratch_files.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteAll;

constexpr std::uint64_t kMiB = 1024 * 1024;

struct Change {
    const char* name;
    // What becomes of the source after the copy; nothing for none.
    void (*apply)(const fs::path& file);
    bool named;
};

std::string Bytes(std::size_t size, char fill) { return std::string(size, fill); }

const Change kChanges[] = {
    {"unchanged", nullptr, false},
    {"one byte other",
     [](const fs::path& file) {
         std::string text = test::ReadAll(file);
         text[text.size() / 2] ^= 1;
         WriteAll(file, text);
     },
     true},
    {"grown",
     [](const fs::path& file) {
         std::string text = test::ReadAll(file);
         text.push_back('x');
         WriteAll(file, text);
     },
     true},
    {"shorter",
     [](const fs::path& file) {
         const std::string text = test::ReadAll(file);
         WriteAll(file, text.substr(0, text.size() - 1));
     },
     true},
    {"gone", [](const fs::path& file) { fs::remove(file); }, true},
};

TEST(CompareContentsTest, NamesTheSourcesThatNoLongerMatchTheDrive) {
    // 3000 bytes is read ahead, 200 KiB read as it streams.
    for (const std::size_t size : {std::size_t{3000}, std::size_t{200 * 1024}}) {
        for (const Change& change : kChanges) {
            SCOPED_TRACE(change.name);
            SCOPED_TRACE(size);
            TempDir dir;
            std::vector<std::string> names;
            for (int i = 0; i < 40; ++i) {
                std::string name = "f";
                name.append(std::to_string(i)).append(".bin");
                names.push_back(name);
                WriteAll(dir / "source/sub" / names.back(),
                         Bytes(size, static_cast<char>('a' + i % 26)));
            }
            const DriveLayout layout = test::EntriesFor(dir / "source");
            fat::FatGeometry geometry;
            geometry.size = 64 * kMiB;
            const auto planned = fat::FatLayout::Plan(layout, geometry, InspectSource);
            ASSERT_TRUE(planned) << planned.error();
            const fs::path image = dir / "volume.img";
            {
                UniqueFd fd(::open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
                auto out = SequentialWriter::Open(fd.get(), planned->offset(), planned->end());
                ASSERT_TRUE(out) << out.error();
                const auto written = planned->Write(*out, {});
                ASSERT_TRUE(written) << written.error();
            }
            const fs::path changed = dir / "source/sub" / names[17];
            if (change.apply != nullptr) change.apply(changed);
            auto device = FdBlockDevice::Open(image.string(), false);
            ASSERT_TRUE(device) << device.error();
            // As the run compares: small sources fed, read ahead.
            const auto compared = CompareContents(*device, 0, layout, [](auto, auto) {});
            EXPECT_EQ(!compared, change.named);
            if (!compared) {
                EXPECT_NE(compared.error().find(names[17]), std::string::npos) << compared.error();
                EXPECT_EQ(compared.error().find(names[16]), std::string::npos) << compared.error();
            }
        }
    }
}

}  // namespace
}  // namespace brinlo::linux_port
