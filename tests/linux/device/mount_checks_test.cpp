// Mount and root-disk checks against a fake mountinfo and a fake sysfs:
// the tests cannot mount anything or own a second disk, so they play a
// machine at the boundary where the kernel describes it.
#include <gtest/gtest.h>

#include "linux/device/block_devices.h"
#include "linux/device/mount_table.h"
#include "linux/device/mount_checks.h"
#include "linux/device/target.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteAll;

// A fake sysfs: sda (8:0) with sda1 (8:1) and sda2 (8:2); sdb (8:16) with
// sdb1 (8:17); dm-0 (253:0) built on sda2; loop0 (7:0) backed by `image`.
class FakeSysfs {
public:
    // Builds the machine described above under root(). Each device directory gets a "dev" file
    // holding its major:minor number, and Link adds a dev/block/<number> symlink to that
    // directory, so every number used by the tests has an entry there.
    explicit FakeSysfs(const fs::path& image) {
        Disk("sda", "8:0", {{"sda1", "8:1"}, {"sda2", "8:2"}});
        Disk("sdb", "8:16", {{"sdb1", "8:17"}});
        const fs::path dm = root() / "devices/virtual/block/dm-0";
        WriteAll(dm / "dev", "253:0\n");
        fs::create_directories(dm / "slaves");
        // This slaves entry is the only link from dm-0 to a real disk: the LVM root cases must
        // follow it from 253:0 to sda2 and then to sda at 8:0.
        fs::create_directory_symlink(root() / "devices/pci/block/sda/sda2", dm / "slaves/sda2");
        Link("253:0", dm);
        const fs::path loop = root() / "devices/virtual/block/loop0";
        WriteAll(loop / "dev", "7:0\n");
        // The backing file is written with a trailing newline, as sysfs shows it. The loop-device
        // test deletes this file to play a loop that has been detached.
        WriteAll(loop / "loop/backing_file", image.string() + "\n");
        Link("7:0", loop);
        fs::create_directories(root() / "block");
        // Only loop0 is listed under block/; the disks and partitions are reachable only through
        // dev/block and their device directories.
        fs::create_directory_symlink(loop, root() / "block/loop0");
    }
    fs::path root() const { return dir_.path(); }

private:
    // Partitions are nested inside their disk's directory, and their "partition" numbers follow
    // list order starting at 1. So sdb1 gets 1, as the PartitionNumber check expects.
    void Disk(const std::string& name, const std::string& number,
              const std::vector<std::pair<std::string, std::string>>& partitions) {
        const fs::path disk = root() / "devices/pci/block" / name;
        WriteAll(disk / "dev", number + "\n");
        Link(number, disk);
        int index = 1;
        for (const auto& [part, part_number] : partitions) {
            WriteAll(disk / part / "dev", part_number + "\n");
            WriteAll(disk / part / "partition", std::to_string(index++) + "\n");
            Link(part_number, disk / part);
        }
    }
    // create_directories does nothing once dev/block exists. The symlink call throws if the same
    // number is linked twice.
    void Link(const std::string& number, const fs::path& dir) {
        fs::create_directories(root() / "dev/block");
        fs::create_directory_symlink(dir, root() / "dev/block" / number);
    }
    // Every fake path lives under this directory, and root() returns its path.
    TempDir dir_;
};

// Builds one mountinfo line in the kernel's field order: mount id, parent id, major:minor, root,
// mount point, options, one optional field, the "-" separator, file system type (always vfat
// here), source and super options. The mount point is not escaped, so it must contain no blanks.
std::string MountLine(const std::string& number, const std::string& point,
                      const std::string& source) {
    return "36 1 " + number + " / " + point + " rw,relatime shared:1 - vfat " + source + " rw\n";
}

// The second line's mount point uses the octal escape \040 for a space. The third line has too few
// fields.
TEST(MountTableTest, ParsesFieldsAndUnescapesBlanks) {
    const auto mounts = ParseMountInfo(
        "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
        "40 22 8:17 / /media/my\\040stick rw - vfat /dev/sdb1 rw,fmask=0022\n"
        "garbage line\n");
    // The garbage line yields no entry and no error, so only two mounts come back.
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].device, (DeviceNumber{254, 0}));
    EXPECT_EQ(mounts[0].mount_point, "/");
    EXPECT_EQ(mounts[1].mount_point, "/media/my stick");
    EXPECT_EQ(mounts[1].source, "/dev/sdb1");
}

// A target is either a file identity or a device number. MountPointOf returns the mount point
// through which that storage is reached, or nullopt if none is found.
TEST(MountChecksFakeSysfsTest, FindsMountsOfTheTargetItsPartitionsAndItsLoopDevice) {
    TempDir dir;
    const fs::path image = dir / "stick.img";
    WriteAll(image, "x");
    FakeSysfs sysfs(image);
    const BlockDevices devices(sysfs.root().string());
    const auto image_id = IdentityOfPath(image.string());
    ASSERT_TRUE(image_id);
    struct Case {
        const char* what;
        TargetIdentity target;
        std::string mountinfo;
        std::optional<std::string> mount_point;
    };
    // Traced through the cases, 8:16 counts as mounted when its partition 8:17 is. 8:17 is not
    // mounted by 8:1. The image is found through loop0's backing_file. A FUSE mount at 0:50 whose
    // source string is the image's canonical path is not matched.
    const std::vector<Case> cases{
        {"partition mounted",
         {std::nullopt, DeviceNumber{8, 17}},
         MountLine("8:17", "/media/a", "/dev/sdb1"),
         "/media/a"},
        {"whole disk, partition mounted",
         {std::nullopt, DeviceNumber{8, 16}},
         MountLine("8:17", "/media/b", "/dev/sdb1"),
         "/media/b"},
        {"other partition mounted",
         {std::nullopt, DeviceNumber{8, 17}},
         MountLine("8:1", "/boot", "/dev/sda1"),
         std::nullopt},
        {"image behind a mounted loop",
         {image_id, std::nullopt},
         MountLine("7:0", "/mnt/img", "/dev/loop0"),
         "/mnt/img"},
        // A FUSE mount's source is only what its daemon chose to write; the
        // daemon's open of the image is what refuses it (CliTest, fusefat).
        {"image named as the source of a FUSE mount",
         {image_id, std::nullopt},
         MountLine("0:50", "/mnt/fuse", fs::canonical(image).string()),
         std::nullopt},
        {"image not mounted",
         {image_id, std::nullopt},
         MountLine("8:1", "/boot", "/dev/sda1"),
         std::nullopt},
    };
    // Each case parses its own one-line mountinfo, checked against the same fake sysfs.
    for (const Case& c : cases) {
        EXPECT_EQ(MountPointOf(c.target, ParseMountInfo(c.mountinfo), devices), c.mount_point)
            << c.what;
    }
}

// RootDiskOf takes the "/" mount's device, walks it up to its disk, and returns that disk when the
// target lies on it.
TEST(MountChecksFakeSysfsTest, FindsTheDiskThatHoldsTheRootThroughPartitionsAndDeviceMapper) {
    TempDir dir;
    FakeSysfs sysfs(dir / "unused.img");
    const BlockDevices devices(sysfs.root().string());
    struct Case {
        const char* what;
        DeviceNumber target;
        std::string root_device;
        std::optional<DeviceNumber> disk;
    };
    // For example, with root on 253:0, dm-0's slaves entry leads to sda2, whose parent is sda at
    // 8:0. Target 8:1 is also on sda, so the result is 8:0. Target 8:17 is on sdb, so the result
    // is nullopt.
    const std::vector<Case> cases{
        {"partition of the root disk", {8, 1}, "8:2", DeviceNumber{8, 0}},
        {"the root disk itself", {8, 0}, "8:2", DeviceNumber{8, 0}},
        {"root on LVM over sda2", {8, 1}, "253:0", DeviceNumber{8, 0}},
        {"another disk", {8, 17}, "8:2", std::nullopt},
        {"another disk, root on LVM", {8, 17}, "253:0", std::nullopt},
    };
    // The extra sdb1 mount at /media/x shows that a mounted disk does not make it the root disk;
    // only the "/" line decides.
    for (const Case& c : cases) {
        const auto mounts = ParseMountInfo(MountLine(c.root_device, "/", "/dev/root") +
                                           MountLine("8:17", "/media/x", "/dev/sdb1"));
        EXPECT_EQ(RootDiskOf(c.target, mounts, devices), c.disk) << c.what;
    }
    // Partition names come back in the order sda1, sda2.
    EXPECT_EQ(devices.PartitionNames({8, 0}), (std::vector<std::string>{"sda1", "sda2"}));
    EXPECT_EQ(devices.PartitionNumber({8, 17}), 1);
    // A whole disk has no "partition" file, so it has no number.
    EXPECT_EQ(devices.PartitionNumber({8, 16}), std::nullopt);
}

// Describe trims and joins vendor and model: "SanDisk " and "Cruzer Blade    " give "SanDisk
// Cruzer Blade". Size is counted in 512-byte sectors, so 30031872 becomes 15376318464 bytes.
TEST(MountChecksFakeSysfsTest, DescribesADiskAsTheUserKnowsIt) {
    TempDir dir;
    FakeSysfs sysfs(dir / "stick.img");
    const fs::path sdb = sysfs.root() / "devices/pci/block/sdb";
    WriteAll(sdb / "device/vendor", "SanDisk \n");
    WriteAll(sdb / "device/model", "Cruzer Blade    \n");
    WriteAll(sdb / "size", "30031872\n");
    WriteAll(sdb / "removable", "1\n");
    const auto info = BlockDevices(sysfs.root().string()).Describe(DeviceNumber{8, 16});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->model, "SanDisk Cruzer Blade");
    EXPECT_EQ(info->bytes, 30031872ULL * 512);
    EXPECT_TRUE(info->removable);
    const auto internal = BlockDevices(sysfs.root().string()).Describe(DeviceNumber{8, 0});
    ASSERT_TRUE(internal);
    // sda was given no "removable" file, and it reads as not removable.
    EXPECT_FALSE(internal->removable);
    // 9:9 has no dev/block entry, so there is nothing to describe.
    EXPECT_FALSE(BlockDevices(sysfs.root().string()).Describe(DeviceNumber{9, 9}));
}

TEST(MountChecksFakeSysfsTest, CheckTargetRefusesAnImageMountedThroughALoopDevice) {
    TempDir dir;
    const fs::path image = dir / "stick.img";
    // The image is a real FAT12 volume, so the last open can succeed once nothing else reaches the
    // image.
    test::MakeFatImage(image, 2 * 1024 * 1024, {"-F", "12"});
    FakeSysfs sysfs(image);
    WriteAll(dir / "mountinfo", MountLine("7:0", "/mnt/stick", "/dev/loop0"));
    // SystemPaths points the check at the fake mountinfo file and the fake sysfs root. The file is
    // rewritten between calls below, and each call sees the new contents.
    const SystemPaths system{(dir / "mountinfo").string(), sysfs.root().string()};
    const auto check = Target::OpenVolume(image.string(), system);
    ASSERT_FALSE(check);
    EXPECT_NE(check.error().find("已挂载在 /mnt/stick"), std::string::npos) << check.error();

    // Not mounted, but a loop device still reaches it under another name.
    WriteAll(dir / "mountinfo", MountLine("8:1", "/boot", "/dev/sda1"));
    const auto looped = Target::OpenVolume(image.string(), system);
    ASSERT_FALSE(looped);
    EXPECT_NE(looped.error().find("回环设备 /dev/loop0"), std::string::npos) << looped.error();

    // The loop device detached: the image is the run's alone.
    fs::remove(sysfs.root() / "devices/virtual/block/loop0/loop/backing_file");
    // With backing_file gone, loop0 no longer leads to the image, and no mount does either.
    EXPECT_TRUE(Target::OpenVolume(image.string(), system));
}

}  // namespace
}  // namespace brinlo::linux_port
