// Every way the tool writes a FAT32 target leaves the boot sector that
// syslinux installed also in FAT32's backup: fsck.fat -n on the volume
// finds nothing to say, a difference from the backup included. On image
// files, and on real loop devices as root.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "linux/helpers/child_environment.h"
#include "linux/helpers/child_process.h"
#include "tests/fat/image_files.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::LoopDevice;
using test::ReadAll;
using test::RunTool;
using test::TempDir;
using test::WriteAll;

constexpr std::uint64_t kMiB = 1024 * 1024;

// The target as a case prepares it: what the tool is given, and the
// volume fsck.fat checks afterwards (a file cut from an image, or a node).
struct Prepared {
    std::vector<std::string> args;
    std::function<fs::path()> volume;
    std::unique_ptr<LoopDevice> loop;  // held for as long as the case runs
};

// The volume 1 MiB into a whole-disk image, as a file of its own.
std::function<fs::path()> VolumeAtOneMiB(const fs::path& image) {
    return [image] {
        const fs::path volume = image.string() + ".volume";
        WriteAll(volume, ReadAll(image).substr(kMiB));
        return volume;
    };
}

struct WayCase {
    const char* name;
    bool loop;
    std::function<Prepared(const fs::path& image)> prepare;
};

const WayCase kWays[] = {
    {"new_image", false,
     [](const fs::path& image) {
         return Prepared{{"--create-image", "64M", image.string()}, VolumeAtOneMiB(image), {}};
     }},
    {"format_image", false,
     [](const fs::path& image) {
         WriteAll(image, std::string(64 * kMiB, 'j'));
         return Prepared{{"--format", image.string()}, VolumeAtOneMiB(image), {}};
     }},
    {"existing_volume", false,
     [](const fs::path& image) {
         test::MakeFatImage(image, 64 * kMiB, {"-F", "32"});
         return Prepared{{image.string()}, [image] { return image; }, {}};
     }},
    {"format_loop_disk", true,
     [](const fs::path& image) {
         WriteAll(image, std::string(64 * kMiB, 'j'));
         auto loop = std::make_unique<LoopDevice>(image);
         // Read back from the file: the new partition gets no node here.
         return Prepared{
             {"--format", "--force", loop->path()}, VolumeAtOneMiB(image), std::move(loop)};
     }},
    {"existing_loop_partition", true,
     [](const fs::path& image) {
         RunTool({"truncate", "-s", std::to_string(64 * kMiB), image.string()});
         RunTool({"sh", "-c", "printf 'label: dos\\nstart=2048, type=c\\n' | sfdisk -q \"$1\"",
                  "sh", image.string()});
         auto loop = std::make_unique<LoopDevice>(image);
         const std::string partition = loop->partition(1);
         RunTool({"mkfs.fat", "-F", "32", partition});
         return Prepared{{partition}, [partition] { return fs::path(partition); }, std::move(loop)};
     }},
};
void PrintTo(const WayCase& c, std::ostream* os) { *os << c.name; }

class LoaderBackupTest : public ::testing::TestWithParam<WayCase> {};

TEST_P(LoaderBackupTest, FsckFindsTheBootSectorAndItsBackupAlike) {
    const WayCase& c = GetParam();
    if (c.loop && !test::CanUseLoopDevices()) GTEST_SKIP() << "loop devices need root";
    TempDir dir;
    test::MakeSampleTree(dir / "tree");
    Prepared target = c.prepare(dir / "stick.img");
    Argv argv{BRINLO_USB_PATH, "--source", (dir / "tree").string(), "--yes"};
    argv.insert(argv.end(), target.args.begin(), target.args.end());
    const ChildOutput result = RunChildCaptured(argv, ChildEnvironment());
    ASSERT_EQ(result.exit_code, 0) << result.text;
    const test::FsckReport report = test::Fsck(target.volume());
    EXPECT_EQ(report.exit_code, 0);
    EXPECT_EQ(report.complaints, std::vector<std::string>{});
    EXPECT_EQ(report.backup_differences, std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, LoaderBackupTest, ::testing::ValuesIn(kWays),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace brinlo::linux_port
