// Writing into FAT volumes that already hold things, the way sticks are
// used: formatted once, then prepared again with every new tree. Every
// result is checked three ways: fsck.fat, a full read-back with mtools
// compared with diff -r, and the tool's own reader (--verify).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "linux/helpers/child_environment.h"
#include "linux/helpers/child_process.h"
#include "tests/fat/image_files.h"
#include "tests/linux/test_support.h"

extern char** environ;

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::MakeFatImage;
using test::ReadAll;
using test::RunTool;
using test::TempDir;
using test::WriteAll;

constexpr std::uint64_t kMiB = 1024 * 1024;

ChildOutput RunBrinlo(const fs::path& tree, const fs::path& image,
                    std::vector<std::string> more = {}) {
    Argv argv{BRINLO_USB_PATH, "--source", tree.string(), "--yes"};
    argv.insert(argv.end(), more.begin(), more.end());
    argv.push_back(image.string());
    return RunChildCaptured(argv, ChildEnvironment());
}

// Whatever fsck.fat says, a backup that differs from the boot sector
// included: the loader's step brings FAT32's copy in line.
constexpr const char* kBackupDiffers = "There are differences between boot sector and its backup.";
std::vector<std::string> FsckComplaints(const fs::path& image) {
    const test::FsckReport report = test::Fsck(image);
    std::vector<std::string> complaints = report.complaints;
    if (!report.backup_differences.empty()) complaints.emplace_back(kBackupDiffers);
    if (report.exit_code != 0 && complaints.empty()) complaints.push_back("exit code");
    return complaints;
}

// mtools reads the folder back; names beyond the BMP, which mtools reads
// as "__", are left to the tool's own reader.
void ExpectMtoolsSees(const fs::path& image, const fs::path& tree, const TempDir& dir) {
    for (const auto& [drive, source] :
         {std::pair{"::/els/server", "server"}, std::pair{"::/els/linux", "linux"},
          std::pair{"::/isolinux", "isolinux"}}) {
        const fs::path out = dir / "readback" / source;
        fs::remove_all(out);
        fs::create_directories(out.parent_path());
        RunTool({"mcopy", "-s", "-n", "-i", image.string(), drive, out.string()});
        const ChildOutput diff = RunChildCaptured(
            {"diff", "-r", "-x", "*😀*", "-x", "__.txt", (tree / source).string(), out.string()}, ChildEnvironment());
        EXPECT_EQ(diff.exit_code, 0) << diff.text;
    }
}

struct VolumeCase {
    const char* name;
    std::uint64_t size;
    std::vector<std::string> mkfs;
    std::vector<std::string> args;  // for the tool
    // What the volume holds before the run.
    std::function<void(const fs::path& image, const TempDir& dir)> fill;
};

void Nothing(const fs::path&, const TempDir&) {}

// "p7.bin" from "p", 7 and ".bin".
std::string Numbered(std::string_view prefix, long number, std::string_view suffix) {
    std::string name(prefix);
    name.append(std::to_string(number));
    name.append(suffix);
    return name;
}

// Files put on with mtools, as another system would have left them.
void PutFiles(const fs::path& image, const TempDir& dir, const std::string& drive_folder,
              const std::vector<std::string>& names, std::size_t bytes) {
    if (drive_folder != "::/") RunTool({"mmd", "-D", "s", "-i", image.string(), drive_folder});
    for (const std::string& name : names) {
        const fs::path file = dir / "put" / name;
        WriteAll(file, std::string(bytes, name.front()));
        RunTool({"mcopy", "-D", "o", "-i", image.string(), file.string(), drive_folder + name});
    }
}

const VolumeCase kVolumes[] = {
    // A floppy has no room beside the tree for the UEFI loaders.
    {"fat12_floppy", 1440 * 1024, {"-F", "12"}, {"--no-efi"}, Nothing},
    {"fat16", 32 * kMiB, {"-F", "16"}, {}, Nothing},
    {"fat32_512b_clusters", 40 * kMiB, {"-F", "32", "-s", "1"}, {}, Nothing},
    {"fat32_4k_clusters", 300 * kMiB, {"-F", "32", "-s", "8"}, {}, Nothing},
    {"fat32_32k_clusters", 2100 * kMiB, {"-F", "32", "-s", "64"}, {}, Nothing},
    {"fat32_64k_clusters", 4200 * kMiB, {"-F", "32", "-s", "128"}, {}, Nothing},
    {"fragmented_free_space", 32 * kMiB, {"-F", "16"}, {},
     [](const fs::path& image, const TempDir& dir) {
         std::vector<std::string> names;
         for (int i = 0; i < 60; ++i) names.push_back(Numbered("f", i, ".bin"));
         PutFiles(image, dir, "::/", names, 70 * 1024);
         for (int i = 0; i < 60; i += 2) {
             RunTool({"mdel", "-i", image.string(), Numbered("::/f", i, ".bin")});
         }
     }},
    {"attributes_on_what_is_replaced", 32 * kMiB, {"-F", "16"}, {},
     [](const fs::path& image, const TempDir& dir) {
         PutFiles(image, dir, "::/", {"syslinux.cfg", "initrd.gz"}, 3000);
         RunTool({"mattrib", "-i", image.string(), "+r", "+h", "+s", "::/syslinux.cfg"});
         RunTool({"mattrib", "-i", image.string(), "+r", "::/initrd.gz"});
     }},
    {"long_names_and_their_aliases", 40 * kMiB, {"-F", "32", "-s", "1"}, {},
     [](const fs::path& image, const TempDir& dir) {
         RunTool({"mmd", "-i", image.string(), "::/els"});
         PutFiles(image, dir, "::/els/server",
                  {"abcdefghijk1.txt", "abcdefghijk2.txt", "Mixed Case Name.TXT", "说明文件.txt"}, 10);
     }},
};

struct TreeCase {
    const char* name;
    std::function<void(const fs::path& tree)> add;
};

const TreeCase kTrees[] = {
    {"chinese", [](const fs::path& tree) {
         WriteAll(tree / "server/软件包/说明.txt", "中文");
         WriteAll(tree / "linux/内核 参数.cfg", "x");
     }},
    {"accented_and_symbols", [](const fs::path& tree) {
         WriteAll(tree / "server/é.txt", "e");
         WriteAll(tree / "server/ÄÖÜ.TXT", "umlauts");
         WriteAll(tree / "server/no\u00a0break.txt", "nbsp");
     }},
    {"emoji", [](const fs::path& tree) { WriteAll(tree / "server/😀.txt", "smile"); }},
    {"near_aliases", [](const fs::path& tree) {
         WriteAll(tree / "server/ABCDEF~1.TXT", "a real short name");
         WriteAll(tree / "server/abcdefghijk8.txt", "a long name");
         WriteAll(tree / "server/abcdefghijk1.txt", "replaces one already there");
     }},
    {"empty_folders", [](const fs::path& tree) {
         fs::create_directories(tree / "server/pool/empty");
         fs::create_directories(tree / "linux/nothing");
     }},
};

using ExistingCase = std::tuple<VolumeCase, TreeCase>;
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class ExistingVolumeTest : public ::testing::TestWithParam<ExistingCase> {};

TEST_P(ExistingVolumeTest, WritesTheTreeAndAgainOverItsOwnCopy) {
    const auto& [volume, tree_case] = GetParam();
    TempDir dir;
    const fs::path tree = dir / "tree";
    const fs::path image = dir / "stick.img";
    test::MakeSampleTree(tree);
    tree_case.add(tree);
    MakeFatImage(image, volume.size, volume.mkfs);
    volume.fill(image, dir);

    for (int run = 1; run <= 2; ++run) {
        std::vector<std::string> args = volume.args;
        args.emplace_back("--verify");
        const ChildOutput result = RunBrinlo(tree, image, args);
        ASSERT_EQ(result.exit_code, 0) << "run " << run << ":\n" << result.text;
        EXPECT_EQ(FsckComplaints(image), std::vector<std::string>{}) << "run " << run;
    }
    ExpectMtoolsSees(image, tree, dir);
}

INSTANTIATE_TEST_SUITE_P(Volumes, ExistingVolumeTest,
                         ::testing::Combine(::testing::ValuesIn(kVolumes),
                                            ::testing::ValuesIn(kTrees)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) + "_" +
                                    std::get<1>(p.param).name;
                         });

// A stick the tool filled, then filled up by its user. The same tree
// goes on again, as nothing changed; a new one goes on file by file, each
// giving its old room back before the next; one whose largest change does
// not fit in what is free is refused, with the volume unchanged.
TEST(ExistingVolumeSpaceTest, RunsAgainOntoANearlyFullStick) {
    TempDir dir;
    const fs::path tree = dir / "tree";
    const fs::path image = dir / "stick.img";
    test::MakeSampleTree(tree);
    for (int i = 0; i < 8; ++i) {
        WriteAll(tree / "server/pool" / Numbered("p", i, ".bin"), std::string(400 * 1024, 'a'));
    }
    MakeFatImage(image, 16 * kMiB, {"-F", "16"});
    ASSERT_EQ(RunBrinlo(tree, image).exit_code, 0);
    const std::uint64_t free_bytes = test::OpenImage(image)->FreeBytes().value();
    WriteAll(dir / "filler.bin", std::string(free_bytes - 500 * 1024, 'f'));
    RunTool({"mcopy", "-i", image.string(), (dir / "filler.bin").string(), "::/filler.bin"});

    const ChildOutput same = RunBrinlo(tree, image, {"--verify"});
    ASSERT_EQ(same.exit_code, 0) << same.text;

    for (int i = 0; i < 8; ++i) {
        WriteAll(tree / "server/pool" / Numbered("p", i, ".bin"),
                 std::string(std::size_t{380 * 1024} + static_cast<std::size_t>(i) * 4096, 'b'));
    }
    const ChildOutput changed = RunBrinlo(tree, image, {"--verify"});
    ASSERT_EQ(changed.exit_code, 0) << changed.text;
    EXPECT_EQ(FsckComplaints(image), std::vector<std::string>{});
    EXPECT_EQ(test::DriveFile(image, "/els/server/pool/p7.bin"),
              ReadAll(tree / "server/pool/p7.bin"));

    WriteAll(tree / "server/pool/p0.bin", std::string(2 * kMiB, 'c'));
    const std::string before = ReadAll(image);
    const ChildOutput refused = RunBrinlo(tree, image);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.text.find("give back"), std::string::npos) << refused.text;
    EXPECT_TRUE(ReadAll(image) == before) << "target changed";
}

// Started with nothing open but its standard streams, the tool opens the
// target as descriptor 3, the very one the installer is handed: it must
// still reach it.
TEST(ExistingVolumeDescriptorTest, ATargetOpenedAsDescriptorThreeReachesTheInstaller) {
    TempDir dir;
    const fs::path tree = dir / "tree";
    const fs::path image = dir / "stick.img";
    test::MakeSampleTree(tree);
    MakeFatImage(image, 40 * kMiB, {"-F", "32"});
    const ChildOutput result = RunChildCaptured(
        {"sh", "-c",
         "for fd in 3 4 5 6 7 8 9; do eval \"exec $fd>&-\"; done; exec \"$0\" \"$@\"",
         BRINLO_USB_PATH, "--source", tree.string(), "--yes", image.string()},
        ChildEnvironment());
    EXPECT_EQ(result.exit_code, 0) << result.text;
    EXPECT_EQ(result.text.find("No such file"), std::string::npos) << result.text;
}

struct RefusalCase {
    const char* name;
    std::uint64_t size;
    std::vector<std::string> mkfs;
    std::function<void(const fs::path& image, const fs::path& tree, const TempDir& dir)> prepare;
    const char* says;
};

const RefusalCase kRefusals[] = {
    {"fat16_root_nearly_full", 32 * kMiB, {"-F", "16", "-r", "512"},
     [](const fs::path& image, const fs::path&, const TempDir& dir) {
         std::vector<std::string> names;
         for (int i = 0; i < 507; ++i) names.push_back(Numbered("F", i, ".TXT"));
         PutFiles(image, dir, "::/", names, 1);
     },
     "fixed number of entries"},
    {"sectors_of_4096_bytes", 64 * kMiB, {"-F", "16", "-S", "4096"},
     [](const fs::path&, const fs::path&, const TempDir&) {}, "512-byte sectors"},
    {"a_folder_past_65536_entries", 64 * kMiB, {"-F", "32"},
     [](const fs::path&, const fs::path& tree, const TempDir&) {
         for (int i = 0; i < 17000; ++i) {
             WriteAll(tree / "server/many" / Numbered("package-long-name-number-", 100000 + i, "-ext.deb"), "");
         }
     },
     "65536"},
    // A whole-disk image whose FAT partition's boot sector says 0 bytes a sector.
    {"a_damaged_partition_boot_sector", 64 * kMiB, {"-F", "32"},
     [](const fs::path& image, const fs::path&, const TempDir&) {
         WriteAll(image, std::string(64 * kMiB, '\0'));
         RunTool({"sh", "-c", "printf 'label: dos\\nstart=2048, type=c\\n' | sfdisk -q \"$1\"",
                  "sh", image.string()});
         RunTool({"mkfs.fat", "-F", "32", "--offset", "2048", image.string()});
         std::string bytes = ReadAll(image);
         bytes.replace(2048 * 512 + 11, 2, 2, '\0');
         WriteAll(image, bytes);
     },
     "partition 1 is wrong: invalid bytes per sector: 0. Repair it first with fsck.fat -a"},
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ExistingVolumeRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Known before the first write, so the target is left as it was.
TEST_P(ExistingVolumeRefusalTest, RefusesBeforeWritingAnything) {
    const RefusalCase& c = GetParam();
    TempDir dir;
    const fs::path tree = dir / "tree";
    const fs::path image = dir / "stick.img";
    test::MakeSampleTree(tree);
    MakeFatImage(image, c.size, c.mkfs);
    c.prepare(image, tree, dir);
    const std::string before = ReadAll(image);
    const ChildOutput result = RunBrinlo(tree, image);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.text.find(c.says), std::string::npos) << result.text;
    EXPECT_EQ(result.text.find("Step 3"), std::string::npos) << result.text;
    EXPECT_TRUE(ReadAll(image) == before) << "target changed";
}

INSTANTIATE_TEST_SUITE_P(Volumes, ExistingVolumeRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

// What fsck.fat says beyond clusters no file points to, and beyond the
// loader's own files, which the installer writes through mtools.
std::vector<std::string> NotLostClusters(const std::vector<std::string>& complaints) {
    std::vector<std::string> rest;
    bool loader_file = false;
    for (const std::string& complaint : complaints) {
        if (complaint.starts_with("/")) {
            loader_file = complaint == "/LDLINUX.SYS" || complaint == "/LDLINUX.C32";
        }
        if (loader_file) continue;
        const bool lost = complaint.find("lost") != std::string::npos ||
                          complaint.find("Free cluster summary") != std::string::npos ||
                          complaint.find("Reclaimed") != std::string::npos ||
                          complaint.find("unused cluster") != std::string::npos ||
                          complaint == "  Auto-correcting." || complaint == "  Not automatically fixing this." ||
                          complaint.empty() || complaint == "Leaving filesystem unchanged.";
        if (!lost) rest.push_back(complaint);
    }
    return rest;
}

// Starts the tool and kills it with SIGKILL after `delay`; false when it
// had already ended.
bool KillAfter(const fs::path& tree, const fs::path& image, std::chrono::microseconds delay) {
    std::vector<std::string> args{BRINLO_USB_PATH, "--source", tree.string(), "--yes", image.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    std::this_thread::sleep_for(delay);
    const bool running = ::kill(pid, SIGKILL) == 0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return running && WIFSIGNALED(status);
}

// kill -9 while the files of an earlier run are being replaced: every file
// the steps copy holds its old or its new contents, whole, and fsck finds
// at most clusters nobody points to.
TEST(ExistingVolumeKillTest, EveryFileIsOldOrNewAfterKillNine) {
    TempDir dir;
    const fs::path tree = dir / "tree";
    const fs::path image = dir / "stick.img";
    test::MakeSampleTree(tree);
    for (int i = 0; i < 24; ++i) {
        WriteAll(tree / "server/pool" / Numbered("p", i, ".bin"),
                 std::string(std::size_t{300 * 1024} + static_cast<std::size_t>(i) * 4096, static_cast<char>('a' + i)));
    }
    fs::copy(tree, dir / "old", fs::copy_options::recursive);
    MakeFatImage(image, 64 * kMiB, {"-F", "32", "-s", "1"});
    ASSERT_EQ(RunBrinlo(tree, image).exit_code, 0);
    const fs::path first = dir / "first.img";
    fs::copy_file(image, first);
    for (int i = 0; i < 24; ++i) {
        WriteAll(tree / "server/pool" / Numbered("p", i, ".bin"),
                 std::string(std::size_t{200 * 1024} + static_cast<std::size_t>(i) * 8192, static_cast<char>('A' + i)));
    }
    // How long a whole run takes here, to spread the kills over it.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunBrinlo(tree, image).exit_code, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - started);

    int killed = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        fs::copy_file(first, image, fs::copy_options::overwrite_existing);
        std::mt19937 random(seed);
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<long>(0, whole.count())(random));
        if (KillAfter(tree, image, delay)) ++killed;
        for (const std::string& complaint : NotLostClusters(FsckComplaints(image))) {
            // Stopped between the two copies of the FAT: the first is whole;
            // or between the installer and the boot sector's copy.
            if (complaint == "FATs differ but appear to be intact." ||
                complaint == "  Using first FAT." || complaint == kBackupDiffers) {
                continue;
            }
            ADD_FAILURE() << "seed " << seed << ": " << complaint;
        }
        {
        // Closed again before the next run, which refuses a target others hold.
        auto volume = test::OpenImage(image);
        ASSERT_TRUE(volume) << volume.error();
        for (int i = 0; i < 24; ++i) {
            const std::string name = Numbered("p", i, ".bin");
            const auto found = volume->Find(std::string("/els/server/pool/").append(name));
            ASSERT_TRUE(found) << found.error();
            if (!*found) continue;  // not yet made on this volume
            std::string bytes;
            const auto read = volume->ReadFile(**found, [&](std::span<const std::uint8_t> piece) {
                bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            });
            ASSERT_TRUE(read) << "seed " << seed << ": " << read.error();
            const bool old_or_new = bytes == ReadAll(dir / "old/server/pool" / name) ||
                                    bytes == ReadAll(tree / "server/pool" / name);
            EXPECT_TRUE(old_or_new) << "seed " << seed << ": " << name;
        }
        }
        // And the next run completes it, the FATs agreeing again and the
        // clusters the stop left unused given back. The helper
        // the kill left behind dies with it, but not at once: until then
        // it holds the lock.
        ChildOutput again = RunBrinlo(tree, image, {"--verify"});
        for (int wait = 0; wait < 30 && again.text.find("being written by another") != std::string::npos;
             ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            again = RunBrinlo(tree, image, {"--verify"});
        }
        EXPECT_EQ(again.exit_code, 0) << "seed " << seed << ": " << again.text;
        EXPECT_EQ(FsckComplaints(image), std::vector<std::string>{}) << "seed " << seed;
    }
    EXPECT_GT(killed, 0) << "no kill landed while the tool ran";
}

}  // namespace
}  // namespace brinlo::linux_port
