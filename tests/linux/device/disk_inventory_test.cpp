// The disks --list finds, on a machine played by fixture trees: sysfs with
// a USB stick, the system's disk, a disk with a mounted partition, one
// mounted through FUSE, a loop device and what is never listed; /dev with
// udev's stable names and small images libblkid probes as partitions;
// udev's records for what a user may not read.
#include "linux/device/disk_inventory.h"

#include <gtest/gtest.h>

#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteAll;

// Sizes are given in bytes and written to sysfs as 512-byte sectors.
constexpr std::uint64_t kMiB = 1024 * 1024;

// A partition for Disk to make below its disk's folder. Its `number` is what the sysfs dev file
// holds, and its `bytes` becomes the size file.
struct FakePart {
    std::string name;
    std::string number;  // "8:17"
    std::uint64_t bytes;
};

// A machine of fixture folders: sysfs/, dev/, udev/ and mountinfo.
class FakeMachine {
public:
    FakeMachine() {
        // The four fields are assigned by position: the mountinfo file, then the sysfs, dev and
        // udev roots.
        paths_ = {(dir_ / "mountinfo").string(), (dir_ / "sysfs").string(), (dir_ / "dev").string(),
                  (dir_ / "udev").string()};
    }
    const SystemPaths& paths() const { return paths_; }
    fs::path sysfs() const { return dir_ / "sysfs"; }
    fs::path dev() const { return dir_ / "dev"; }

    // A disk at `parent` (below sysfs/devices) and its partitions; returns
    // the disk's folder for more attributes.
    fs::path Disk(const std::string& parent, const std::string& name, const std::string& number,
                  std::uint64_t bytes, const std::vector<FakePart>& partitions = {}) {
        // This mirrors the kernel's layout: the disk lives at devices/<parent>/block/<name>, and
        // block/<name> links to it.
        const fs::path disk = sysfs() / "devices" / parent / "block" / name;
        Device(disk, number, bytes);
        // These are defaults; callers overwrite them after Disk returns, as sdb's removable and
        // loop1's ro are.
        WriteAll(disk / "removable", "0\n");
        WriteAll(disk / "ro", "0\n");
        fs::create_directories(sysfs() / "block");
        // Creating the link fails if the name exists already, so each disk name may be made only
        // once per machine.
        fs::create_directory_symlink(disk, sysfs() / "block" / name);
        int index = 1;
        for (const FakePart& part : partitions) {
            Device(disk / part.name, part.number, part.bytes);
            // Partitions are numbered from 1 in the order of the vector, not by their names.
            WriteAll(disk / part.name / "partition", std::to_string(index++) + "\n");
        }
        return disk;
    }
    void StableName(const std::string& link, const std::string& device) {
        fs::create_directories(dev() / "disk/by-id");
        // The link is relative, so it resolves from dev/disk/by-id to dev/<device>. Its target
        // need not exist: no dev/sda is made, yet sda's case expects one of its names.
        fs::create_symlink("../../" + device, dev() / "disk/by-id" / link);
    }
    void Udev(const std::string& number, const std::string& record) {
        // Each file is named "b" plus the major:minor, and holds S: lines for links and E: lines
        // for properties.
        WriteAll(dir_ / "udev" / ("b" + number), record);
    }
    // Each call replaces the whole mountinfo file.
    void Mounts(const std::string& text) { WriteAll(dir_ / "mountinfo", text); }

private:
    void Device(const fs::path& dir, const std::string& number, std::uint64_t bytes) {
        WriteAll(dir / "dev", number + "\n");
        // The size file holds sectors: 64 MiB becomes 131072, and any remainder under 512 is
        // dropped.
        WriteAll(dir / "size", std::to_string(bytes / 512) + "\n");
        fs::create_directories(sysfs() / "dev/block");
        // This link lets a device be found from its major:minor alone, as mountinfo and udev give
        // it.
        fs::create_directory_symlink(dir, sysfs() / "dev/block" / number);
    }

    TempDir dir_;
    SystemPaths paths_;
};

// The fields are those of /proc/self/mountinfo: mount ID, parent ID, major:minor, root, mount
// point, options, one optional field, "-", file-system type, source, and super options.
std::string MountLine(const std::string& number, const std::string& point, const std::string& type,
                      const std::string& source) {
    return "36 1 " + number + " / " + point + " rw,relatime shared:1 - " + type + " " + source +
           " rw\n";
}

// sda: the system's (root on sda2); sdb: a SanDisk stick on USB with a FAT
// and a blank partition; sdc: a disk whose partition is mounted, known to
// udev only; sde: a disk a FUSE daemon serves; loop0 over an image; and
// what is never listed: an empty card reader, a read-only loop device
// (a snap), zram.
class DiskInventoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path sda =
            m.Disk("pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "sda", "8:0",
                   512 * kMiB, {{"sda1", "8:1", 64 * kMiB}, {"sda2", "8:2", 400 * kMiB}});
        // The vendor is space-padded as the kernel pads it; the expected model joins vendor and
        // model, trimmed, as "ATA Samsung SSD".
        WriteAll(sda / "device/vendor", "ATA     \n");
        WriteAll(sda / "device/model", "Samsung SSD\n");
        m.StableName("wwn-0x5002538e", "sda");
        m.StableName("ata-Samsung_SSD_S3Z", "sda");

        const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-2";
        // The USB device's folder sits above sdb's, and sdb's expected serial 4C530001 comes from
        // here.
        WriteAll(m.sysfs() / "devices" / usb / "idVendor", "0781\n");
        WriteAll(m.sysfs() / "devices" / usb / "serial", "4C530001\n");
        const fs::path sdb =
            m.Disk(usb + "/1-2:1.0/host6/target6:0:0/6:0:0:0", "sdb", "8:16", 128 * kMiB,
                   {{"sdb1", "8:17", 64 * kMiB}, {"sdb2", "8:18", 32 * kMiB}});
        WriteAll(sdb / "removable", "1\n");
        WriteAll(sdb / "device/vendor", "SanDisk \n");
        WriteAll(sdb / "device/model", "Cruzer Blade    \n");
        m.StableName("usb-SanDisk_Cruzer_Blade_4C530001-0:0", "sdb");
        m.StableName("usb-SanDisk_Cruzer_Blade_4C530001-0:0-part1", "sdb1");
        // The partitions' device nodes, as libblkid reads them.
        test::MakeFatImage(m.dev() / "sdb1", 40 * kMiB, {"-F", "32", "-n", "STICK"});
        // 64 KiB of zeros holds no file-system signature.
        WriteAll(m.dev() / "sdb2", std::string(64 * 1024, '\0'));

        m.Disk("pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0", "sdc", "8:32", 256 * kMiB,
               {{"sdc1", "8:33", 255 * kMiB}});
        // Although this record lists a by-id link, sdc's expected stable name stays empty; its
        // serial comes from ID_SERIAL_SHORT.
        m.Udev("8:32", "S:disk/by-id/ata-WD\nE:ID_SERIAL_SHORT=WD-123\n");
        // The expected label "My Data" is the decoded \x20, and the expected type is "NTFS".
        m.Udev("8:33", "E:ID_FS_TYPE=ntfs\nE:ID_FS_LABEL_ENC=My\\x20Data\n");

        // No idVendor file is written above sde, yet its case expects usb to be true.
        m.Disk("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host7/target7:0:0/7:0:0:0", "sde", "8:64",
               64 * kMiB, {{"sde1", "8:65", 63 * kMiB}});

        const fs::path loop = m.Disk("virtual", "loop0", "7:0", 16 * kMiB);
        // The image's path comes back as loop0's backing_file, and loop0 is expected to be free.
        WriteAll(loop / "loop/backing_file", "/srv/images/stick.img\n");
        const fs::path snap = m.Disk("virtual", "loop1", "7:1", 16 * kMiB);
        WriteAll(snap / "loop/backing_file", "/var/lib/snapd/snaps/core.snap\n");
        // This read-only loop device must not be listed.
        WriteAll(snap / "ro", "1\n");
        m.Disk("virtual", "zram0", "252:0", 16 * kMiB);
        // A size of 0 plays a card reader with no card in it; it must not be listed.
        m.Disk("pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/host8/target8:0:0/8:0:0:0", "sdd", "8:48",
               0);

        m.Mounts(MountLine("8:2", "/", "ext4", "/dev/sda2") +
                 MountLine("8:33", "/media/data", "ntfs3", "/dev/sdc1") +
                 MountLine("0:50", "/media/fuse", "fuseblk", "/dev/sde1"));
    }

    // gtest makes a new fixture for each test, so every test reads a freshly built machine.
    FakeMachine m;
};

TEST_F(DiskInventoryTest, ListsEachDiskWithWhatTheUserKnowsItBy) {
    const auto disks = ReadDiskInventory(m.paths());
    std::vector<std::string> devices;
    for (const ListedDisk& disk : disks) devices.push_back(disk.device);
    // In the kernel's order of device numbers; loop1, zram0 and sdd are not there.
    ASSERT_EQ(devices, (std::vector<std::string>{"/dev/loop0", "/dev/sda", "/dev/sdb", "/dev/sdc",
                                                 "/dev/sde"}));
    struct Case {
        std::string stable_name;
        std::string model;
        std::uint64_t bytes;
        bool removable;
        bool usb;
        std::string serial;
        DiskUse use;
        std::vector<std::string> mount_points;
        std::string backing_file;
    };
    const Case cases[] = {
        {"", "", 16 * kMiB, false, false, "", DiskUse::kFree, {}, "/srv/images/stick.img"},
        {(m.dev() / "disk/by-id/ata-Samsung_SSD_S3Z").string(),
         "ATA Samsung SSD",
         512 * kMiB,
         false,
         false,
         "",
         DiskUse::kSystem,
         {"/"},
         ""},
        {(m.dev() / "disk/by-id/usb-SanDisk_Cruzer_Blade_4C530001-0:0").string(),
         "SanDisk Cruzer Blade",
         128 * kMiB,
         true,
         true,
         "4C530001",
         DiskUse::kFree,
         {},
         ""},
        {"", "", 256 * kMiB, false, false, "WD-123", DiskUse::kMounted, {"/media/data"}, ""},
        {"", "", 64 * kMiB, false, true, "", DiskUse::kMounted, {"/media/fuse"}, ""},
    };
    // The ASSERT above guarantees five disks, one per case, in the same order.
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const ListedDisk& disk = disks[i];
        const Case& c = cases[i];
        EXPECT_EQ(disk.stable_name, c.stable_name) << disk.device;
        EXPECT_EQ(disk.info.model, c.model) << disk.device;
        EXPECT_EQ(disk.bytes, c.bytes) << disk.device;
        EXPECT_EQ(disk.info.removable, c.removable) << disk.device;
        EXPECT_EQ(disk.info.usb, c.usb) << disk.device;
        EXPECT_EQ(disk.info.serial, c.serial) << disk.device;
        EXPECT_EQ(disk.use, c.use) << disk.device;
        EXPECT_EQ(disk.mount_points, c.mount_points) << disk.device;
        EXPECT_EQ(disk.backing_file, c.backing_file) << disk.device;
    }
}

TEST_F(DiskInventoryTest, ListsThePartitionsWithTheirFileSystemsAndMounts) {
    const auto disks = ReadDiskInventory(m.paths());
    struct Case {
        std::string device;
        int number;
        std::string stable_name;
        std::uint64_t bytes;
        std::optional<FoundVolume> found;
        std::vector<std::string> mount_points;
    };
    const std::vector<Case> cases{
        // No device node to read, no record of udev's: not known.
        {"/dev/sda1", 1, "", 64 * kMiB, std::nullopt, {}},
        {"/dev/sda2", 2, "", 400 * kMiB, std::nullopt, {"/"}},
        {"/dev/sdb1",
         1,
         (m.dev() / "disk/by-id/usb-SanDisk_Cruzer_Blade_4C530001-0:0-part1").string(),
         64 * kMiB,
         FoundVolume{"FAT32", "STICK"},
         {}},
        {"/dev/sdb2", 2, "", 32 * kMiB, FoundVolume{}, {}},
        {"/dev/sdc1", 1, "", 255 * kMiB, FoundVolume{"NTFS", "My Data"}, {"/media/data"}},
        {"/dev/sde1", 1, "", 63 * kMiB, std::nullopt, {"/media/fuse"}},
    };
    // The pointers are into `disks`, which outlives this loop. They flatten every disk's
    // partitions in the order the disks are listed.
    std::vector<const ListedPartition*> partitions;
    for (const ListedDisk& disk : disks) {
        for (const ListedPartition& partition : disk.partitions) partitions.push_back(&partition);
    }
    ASSERT_EQ(partitions.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ListedPartition& partition = *partitions[i];
        const Case& c = cases[i];
        EXPECT_EQ(partition.device, c.device);
        EXPECT_EQ(partition.number, c.number) << c.device;
        EXPECT_EQ(partition.stable_name, c.stable_name) << c.device;
        EXPECT_EQ(partition.bytes, c.bytes) << c.device;
        ASSERT_EQ(partition.found.has_value(), c.found.has_value()) << c.device;
        if (c.found) {
            EXPECT_EQ(partition.found->file_system, c.found->file_system) << c.device;
            EXPECT_EQ(partition.found->label, c.found->label) << c.device;
        }
        EXPECT_EQ(partition.mount_points, c.mount_points) << c.device;
    }
}

}  // namespace
}  // namespace brinlo::linux_port
