// What --list prints, from inventories made by hand: the lines, the command
// offered next, JSON that a JSON parser (python3's) reads back as the same;
// and --list itself on loop devices over a real disk image.
#include "linux/cli/disk_listing.h"

#include <gtest/gtest.h>

#include "linux/helpers/child_environment.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::TempDir;
using test::WriteAll;

// Sizes below are built from this, so the listing's "128.0 MiB" and the JSON's 134217728 both come
// from 128 * kMiB.
constexpr std::uint64_t kMiB = 1024 * 1024;

// Every hand-made partition is 64 MiB whatever its disk, which is why each partition line in the
// expected text reads 64.0 MiB.
ListedPartition Partition(std::string device, std::string stable_name, int number,
                          std::optional<FoundVolume> found,
                          std::vector<std::string> mount_points = {}) {
    ListedPartition partition;
    partition.device = std::move(device);
    partition.stable_name = std::move(stable_name);
    partition.number = number;
    partition.bytes = 64 * kMiB;
    partition.found = std::move(found);
    partition.mount_points = std::move(mount_points);
    return partition;
}

// The disk's size comes from its info, read before info is moved into the disk. Its own mount
// points are its partitions' mount points joined in partition order, so a disk with a mounted
// partition names that mount point in its own line.
ListedDisk Disk(std::string device, std::string stable_name, DiskInfo info, DiskUse use,
                std::vector<ListedPartition> partitions = {}) {
    ListedDisk disk;
    disk.device = std::move(device);
    disk.stable_name = std::move(stable_name);
    disk.bytes = info.bytes;
    disk.info = std::move(info);
    disk.use = use;
    disk.partitions = std::move(partitions);
    for (const ListedPartition& partition : disk.partitions) {
        disk.mount_points.insert(disk.mount_points.end(), partition.mount_points.begin(),
                                 partition.mount_points.end());
    }
    return disk;
}

// Partitions of this disk get their stable names by appending "-part1" and so on, as the expected
// command shows.
const std::string kStick = "/dev/disk/by-id/usb-SanDisk_Cruzer_Blade_4C530001-0:0";

// A stick that is both removable and on USB, the kind of disk NextCommand offers; the last field
// is the serial.
DiskInfo StickInfo() {
    return {"SanDisk Cruzer Blade", 128 * kMiB, true, true, false, false, "4C530001"};
}

// The system's disk, a SanDisk stick with a FAT and an ext4 partition, a
// disk with a partition mounted, and names a device chose to garble with.
std::vector<ListedDisk> Machine() {
    // sda is refused as the system disk. sdb is free and holds the only FAT partition with a
    // stable name. sdc is refused while mounted and carries an escape byte, a newline, a quote and
    // a backslash in its model, serial and label. It also has a partition whose content could not
    // be read (nullopt).
    return {
        Disk("/dev/sda", "", {"ATA Samsung SSD", 512 * kMiB, false, false, false, false, ""},
             DiskUse::kSystem, {Partition("/dev/sda1", "", 1, FoundVolume{"ext4", ""}, {"/"})}),
        Disk("/dev/sdb", kStick, StickInfo(), DiskUse::kFree,
             {Partition("/dev/sdb1", kStick + "-part1", 1, FoundVolume{"FAT32", "STICK"}),
              Partition("/dev/sdb2", "", 2, FoundVolume{"ext4", "data"})}),
        Disk("/dev/sdc", "", {"Evil\x1b[2J", 256 * kMiB, true, true, false, false, "1\n2"},
             DiskUse::kMounted,
             {Partition("/dev/sdc1", "", 1, FoundVolume{"exFAT", "a\"b\\c\x1b"}, {"/media/x y"}),
              Partition("/dev/sdc2", "", 2, std::nullopt)}),
    };
}

// A disk without a stable name prints its device only; one with a stable name prints both, two
// spaces apart. Control bytes come out as \xNN escapes while quote and backslash stay as they are,
// so no name can add a line or act on the terminal. Only sdb is offered, by its FAT partition's
// stable name.
TEST(DiskListingTest, ShowsEachDiskWithItsPartitionsAndMarksWhatIsNoTarget) {
    EXPECT_EQ(DiskListingText(Machine()),
              "/dev/sda：ATA Samsung SSD，512.0 MiB，不可移动，装有正在运行的系统，不能作为目标\n"
              "  /dev/sda1：64.0 MiB，ext4，挂载在 /\n"
              "/dev/sdb  " +
                  kStick +
                  "：SanDisk Cruzer Blade，128.0 MiB，可移动，USB 接口，序列号 4C530001\n"
                  "  /dev/sdb1  " +
                  kStick +
                  "-part1：64.0 MiB，FAT32，卷标“STICK”，未挂载\n"
                  "  /dev/sdb2：64.0 MiB，ext4，卷标“data”，未挂载\n"
                  "/dev/sdc：Evil\\x1B[2J，256.0 MiB，可移动，USB 接口，序列号 1\\x0A2，"
                  "有已挂载的文件系统（/media/x y），卸载之前不能作为目标\n"
                  "  /dev/sdc1：64.0 MiB，exFAT，卷标“a\"b\\c\\x1B”，挂载在 /media/x y\n"
                  "  /dev/sdc2：64.0 MiB，内容不明（无法读取），未挂载\n"
                  "下一步，在包含 isolinux、server 和 linux 的文件夹中运行：brinlo-usb " +
                  kStick + "-part1\n");
}

TEST(DiskListingTest, OffersTheLikelyStickOnlyAndTheCommandItNeeds) {
    // Only the removable flag differs from StickInfo.
    DiskInfo fixed = StickInfo();
    fixed.removable = false;
    // Neither removable nor on USB; its case expects no command.
    DiskInfo loop{"", 64 * kMiB, false, false, false, true, ""};
    struct Case {
        const char* what;
        std::vector<ListedDisk> disks;
        std::string command;
    };
    // A FAT partition is offered by its stable name without --format. With no FAT anywhere, the
    // whole disk is offered with --format. A non-removable USB disk also needs --force. FAT
    // directly on the disk needs no --format. A name with a space is single-quoted. A mounted
    // disk, a loop device or an empty inventory give an empty command.
    const std::vector<Case> cases{
        {"a FAT partition, by its stable name", Machine(), "brinlo-usb " + kStick + "-part1"},
        {"no FAT partition: the disk, laid out anew",
         {Disk("/dev/sdb", kStick, StickInfo(), DiskUse::kFree,
               {Partition("/dev/sdb1", "", 1, FoundVolume{"NTFS", ""})})},
         "brinlo-usb --format " + kStick},
        {"a USB disk the kernel does not call removable",
         {Disk("/dev/sdb", "", fixed, DiskUse::kFree)},
         "brinlo-usb --format --force /dev/sdb"},
        {"FAT on the whole disk",
         {[] {
             // FAT on the whole disk goes in the disk's own found volume, which Disk leaves unset.
             ListedDisk disk = Disk("/dev/sdb", "", StickInfo(), DiskUse::kFree);
             disk.found = FoundVolume{"FAT16", ""};
             return disk;
         }()},
         "brinlo-usb /dev/sdb"},
        {"a name a shell would split, quoted",
         {Disk("/dev/sdb", "/dev/disk/by-id/usb-a b", StickInfo(), DiskUse::kFree)},
         "brinlo-usb --format '/dev/disk/by-id/usb-a b'"},
        {"a mounted stick is no choice",
         {Disk("/dev/sdb", "", StickInfo(), DiskUse::kMounted,
               {Partition("/dev/sdb1", "", 1, FoundVolume{"FAT32", ""}, {"/media/s"})})},
         ""},
        {"a loop device is no stick", {Disk("/dev/loop0", "", loop, DiskUse::kFree)}, ""},
        {"nothing at all", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(NextCommand(c.disks), c.command) << c.what;
    // An empty inventory prints a hint to insert a stick and rerun --list instead of any disk line
    // or command.
    EXPECT_EQ(DiskListingText({}),
              "没有找到可以作为目标的U盘或可移动磁盘。请插入U盘，再运行 brinlo-usb --list。\n");
}

// python3 reads the JSON and prints it back a line for each disk and each
// partition; null is printed as None.
std::string ReadBackWithPython(const fs::path& file) {
    // encoding="ascii" makes Python refuse any byte above 127, so this also checks that the JSON
    // escapes every non-ASCII character. repr shows serial and label with their escapes, and
    // sep="|" keeps empty strings and spaces visible.
    const char* script = R"(import json, sys
listing = json.load(open(sys.argv[1], encoding="ascii"))
for d in listing["disks"]:
    print(d["device"], d["stable_name"], d["model"], d["bytes"], d["removable"], d["usb"],
          repr(d["serial"]), d["target"], d["not_a_target"], d["backing_file"], sep="|")
    for p in d["partitions"]:
        print(" ", p["device"], p["number"], p["file_system"], repr(p["label"]),
              p["mount_points"], sep="|")
print(listing["next"])
)";
    return RunTool({"python3", "-c", script, file.string()}).text;
}

TEST(DiskListingTest, JsonReadsBackAsTheSameListing) {
    // Skipped, not failed, where python3 is not found on the child's PATH.
    if (FindProgram("python3", ChildEnvironment()).empty()) GTEST_SKIP() << "needs python3";
    TempDir dir;
    WriteAll(dir / "list.json", DiskListingJson(Machine()));
    // An empty stable name or serial comes back as null, yet an empty label stays ''. A partition
    // with no found volume has null type and label. The serial's newline and the model's escape
    // byte decode back to the characters themselves, unlike the text listing's \xNN. Sizes are
    // plain byte counts: 512, 128 and 256 MiB.
    EXPECT_EQ(ReadBackWithPython(dir / "list.json"),
              "/dev/sda|None|ATA Samsung SSD|536870912|False|False|None|False|system|None\n"
              " |/dev/sda1|1|ext4|''|['/']\n"
              "/dev/sdb|" +
                  kStick +
                  "|SanDisk Cruzer Blade|134217728|True|True|'4C530001'|True|None|None\n"
                  " |/dev/sdb1|1|FAT32|'STICK'|[]\n"
                  " |/dev/sdb2|2|ext4|'data'|[]\n"
                  "/dev/sdc|None|Evil\x1b[2J|268435456|True|True|'1\\n2'|False|mounted|None\n"
                  " |/dev/sdc1|1|exFAT|'a\"b\\\\c\\x1b'|['/media/x y']\n"
                  " |/dev/sdc2|2|None|None|[]\n"
                  "brinlo-usb " +
                  kStick + "-part1\n");
    // Bytes that are no UTF-8, and characters past the first plane.
    ListedDisk odd = Disk("/dev/sdd", "", StickInfo(), DiskUse::kFree);
    odd.info.model = "\xff\xfe \xe4\xb8\xad \xf0\x9f\x92\xbe";
    WriteAll(dir / "odd.json", DiskListingJson({odd}));
    EXPECT_NE(ReadBackWithPython(dir / "odd.json").find("|\ufffd\ufffd 中 \U0001F4BE|"),
              std::string::npos);
}

// A disk image with an MBR, a FAT32 and an ext4 partition, on a loop device.
TEST(DiskListingTest, ListsRealPartitionsOfALoopDeviceWithTypeLabelAndSize) {
    if (!test::CanUseLoopDevices()) GTEST_SKIP() << "loop devices need root";
    if (FindProgram("python3", ChildEnvironment()).empty()) GTEST_SKIP() << "needs python3";
    TempDir dir;
    const fs::path image = dir / "disk.img";
    // A sparse 128 MiB file that sfdisk partitions in 512-byte sectors.
    RunTool({"truncate", "-s", std::to_string(128 * kMiB), image.string()});
    // FAT32 (LBA) partition of 81920 sectors (40 MiB) from sector 2048, ending right where the
    // Linux partition starts at 83968. That one runs to the end: 262144 − 83968 = 178176 sectors,
    // 87 MiB. The image path is passed as $1 so spaces in it cannot split the command.
    RunTool({"sh", "-c",
             "printf 'label: dos\\nstart=2048, size=81920, type=c\\nstart=83968, type=83\\n' | "
             "sfdisk -q \"$1\"",
             "sh", image.string()});
    const test::LoopDevice loop(image);
    // An empty path means the image could not be attached, and nothing below would have a device
    // to find.
    ASSERT_FALSE(loop.path().empty());
    RunTool({"mkfs.fat", "-F", "32", "-n", "BRINLO", loop.partition(1)});
    RunTool({"mkfs.ext4", "-q", "-F", "-L", "notes", loop.partition(2)});

    // LC_ALL=C selects the English wording the expectations below are written in.
    const test::ToolOutput text = RunTool({"env", "LC_ALL=C", BRINLO_USB_PATH, "--list"});
    const std::string device_line =
        loop.path() + ": loop device over " + image.string() + ", 128.0 MiB, not removable\n";
    // Only this block is looked for, since the host's own disks may appear elsewhere in the
    // output. The loop line names its backing file, and its partitions follow with the sizes of
    // the sfdisk layout.
    EXPECT_NE(
        text.text.find(device_line + "  " + loop.partition(1) +
                       ": 40.0 MiB, FAT32, label \"BRINLO\", not mounted\n  " + loop.partition(2) +
                       ": 87.0 MiB, ext4, label \"notes\", not mounted\n"),
        std::string::npos)
        << text.text;
    // A loop device is neither on USB nor removable: never the stick offered.
    EXPECT_EQ(text.text.find("brinlo-usb " + loop.partition(1)), std::string::npos) << text.text;

    const fs::path json = dir / "list.json";
    // The redirect puts only standard output in the file, so messages on standard error cannot
    // spoil the JSON.
    RunTool({"sh", "-c", "\"$1\" --list --json >\"$2\"", "sh", BRINLO_USB_PATH, json.string()});
    const std::string read_back = ReadBackWithPython(json);
    // The loop device has null model and serial, target True with no not_a_target reason, and its
    // image as backing_file. Even so, NextCommand offers it nothing.
    EXPECT_NE(
        read_back.find(loop.path() + "|None|None|134217728|False|False|None|True|None|" +
                       image.string() + "\n |" + loop.partition(1) + "|1|FAT32|'BRINLO'|[]\n |" +
                       loop.partition(2) + "|2|ext4|'notes'|[]\n"),
        std::string::npos)
        << read_back;
}

}  // namespace
}  // namespace brinlo::linux_port
