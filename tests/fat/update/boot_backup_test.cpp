// FAT32's backup of the boot sector brought in line after the real
// syslinux installer rewrote the boot sector of a volume mkfs.fat made:
// fsck.fat then finds the two alike, and nothing else on the volume moves.
// Where the parameter block names no sane backup, nothing is written.
#include "fat/update/boot_backup.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "fat/format/boot_sector.h"
#include "tests/fat/image_file.h"
#include "tests/fat/image_files.h"
#include "tests/fat/real_tools.h"

namespace brinlo::fat {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

constexpr std::uint64_t kMiB = 1024 * 1024;

struct BackupCase {
    const char* name;
    std::uint64_t size;
    std::vector<std::string> mkfs;
    // What the parameter block's backup field is set to after mkfs.fat.
    std::optional<std::uint16_t> backup_field;
    // The sectors copied, each with the place of its copy.
    std::vector<std::pair<std::size_t, std::size_t>> copies;
};
void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.name; }

const BackupCase kCases[] = {
    {"fat32", 40 * kMiB, {"-F", "32", "-s", "1"}, std::nullopt, {{0, 6}, {1, 7}}},
    {"fat32_backup_at_3",
     40 * kMiB,
     {"-F", "32", "-s", "1", "-b", "3"},
     std::nullopt,
     {{0, 3}, {1, 4}}},
    // FSInfo's copy would fall on the first FAT.
    {"fat32_backup_last_reserved", 40 * kMiB, {"-F", "32", "-s", "1"}, 31, {{0, 31}}},
    {"fat32_four_reserved",
     40 * kMiB,
     {"-F", "32", "-s", "1", "-R", "4"},
     std::nullopt,
     {{0, 2}, {1, 3}}},
    {"fat16", 32 * kMiB, {"-F", "16"}, std::nullopt, {}},
    {"fat12", 1440 * 1024, {"-F", "12"}, std::nullopt, {}},
    {"fat32_backup_past_reserved", 40 * kMiB, {"-F", "32", "-s", "1"}, 32, {}},
    {"fat32_backup_on_fsinfo", 40 * kMiB, {"-F", "32", "-s", "1"}, 1, {}},
    {"fat32_no_backup", 40 * kMiB, {"-F", "32", "-s", "1"}, 0, {}},
    {"fat32_backup_unset", 40 * kMiB, {"-F", "32", "-s", "1"}, 0xFFFF, {}},
};

class BootBackupTest : public ::testing::TestWithParam<BackupCase> {};

TEST_P(BootBackupTest, CopiesWhatTheBlockNamesAndNothingElse) {
    const BackupCase& c = GetParam();
    TempDir dir;
    const fs::path image = dir / "stick.img";
    test::MakeFatImage(image, c.size, c.mkfs);
    test::RunTool({"syslinux", "--install", image.string()});
    std::string before = ReadAll(image);
    if (c.backup_field) {
        before[kBootBackupSector] = static_cast<char>(*c.backup_field & 0xFF);
        before[kBootBackupSector + 1] = static_cast<char>(*c.backup_field >> 8);
        WriteAll(image, before);
    }

    {
        auto device = test::ImageFile::Open(image, test::ImageFile::Mode::kWrite);
        ASSERT_TRUE(device) << device.error();
        const auto refreshed = RefreshBootBackup(*device, 0);
        ASSERT_TRUE(refreshed) << refreshed.error();
    }

    std::string expected = before;
    for (const auto& [sector, copy] : c.copies) {
        expected.replace(copy * kSectorBytes, kSectorBytes, before, sector * kSectorBytes,
                         kSectorBytes);
    }
    EXPECT_TRUE(ReadAll(image) == expected) << "other bytes changed";
    if (c.copies.empty()) return;
    const test::FsckReport report = test::Fsck(image);
    EXPECT_EQ(report.exit_code, 0);
    EXPECT_EQ(report.complaints, std::vector<std::string>{});
    EXPECT_EQ(report.backup_differences, std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(Volumes, BootBackupTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace brinlo::fat
