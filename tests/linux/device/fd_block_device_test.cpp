// A FAT volume opened through the Linux block device: what cannot be
// opened or read is refused with its name and the reason.
#include "linux/device/fd_block_device.h"

#include <gtest/gtest.h>

#include "fat/read/fat_reader.h"
#include "tests/support/scratch_files.h"

namespace brinlo::linux_port {
namespace {

using test::TempDir;
using test::WriteAll;

// Only the refusal matters here: the volume is not kept.
std::expected<void, std::string> OpenImage(const std::string& path) {
    auto device = FdBlockDevice::Open(path, false);
    if (!device) return std::unexpected(device.error());
    auto volume = fat::FatVolume::Open(*device, 0);
    if (!volume) return std::unexpected(volume.error());
    return {};
}

TEST(FdBlockDeviceTest, OpenNamesWhatItCannotRead) {
    TempDir dir;
    struct Case {
        std::string path;
        std::string word;
    };
    WriteAll(dir / "text.img", std::string(4096, 'x'));
    const Case cases[] = {
        {(dir / "missing.img").string(), "无法打开"},
        {dir.path().string(), "既不是镜像文件"},
        {(dir / "text.img").string(), "不是 FAT 文件系统"},
    };
    for (const Case& c : cases) {
        const auto volume = OpenImage(c.path);
        ASSERT_FALSE(volume) << c.path;
        EXPECT_NE(volume.error().find(c.word), std::string::npos) << volume.error();
        EXPECT_NE(volume.error().find(c.path), std::string::npos) << volume.error();
    }
}

}  // namespace
}  // namespace brinlo::linux_port
