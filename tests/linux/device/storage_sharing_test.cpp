// One storage under two names, on real loop devices: two runs at once
// through an image and its loop device, or a disk and its partition, and
// exactly one goes ahead; an image that a FUSE mount holds is refused with
// the daemon named.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "linux/helpers/child_environment.h"
#include "tests/linux/test_support.h"

// posix_spawn below passes this environment on to fusefat.
extern char** environ;

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::LoopDevice;
using test::ReadAll;
using test::RunTool;
using test::TempDir;

// The binary path is prepended as argv[0]; args is taken by value, so the caller's vector is left
// alone. The output goes to the given file.
pid_t StartBrinlo(std::vector<std::string> args, const fs::path& output) {
    args.insert(args.begin(), BRINLO_USB_PATH);
    return test::StartInC(args, output);
}

constexpr std::uint64_t kMiB = 1024 * 1024;

// Makes a 64 MiB sparse file holding a DOS partition table with one type c partition starting at
// sector 2048. The image path reaches the script as $1 (with "sh" as $0) instead of being spliced
// into the shell text.
void MakeDiskImage(const fs::path& image) {
    RunTool({"truncate", "-s", std::to_string(64 * kMiB), image.string()});
    RunTool({"sh", "-c", "printf 'label: dos\\nstart=2048, type=c\\n' | sfdisk -q \"$1\"", "sh",
             image.string()});
}

TEST(StorageSharingTest, TwoRunsThroughTwoNamesOfOneStorageLetExactlyOneGoAhead) {
    if (!test::CanUseLoopDevices()) GTEST_SKIP() << "loop devices need root";
    struct Case {
        const char* what;
        // When partitioned is set, a disk image is made and partition 1 is formatted once the loop
        // device exposes it. Otherwise the image is itself a FAT32 volume.
        bool partitioned;
        // The two runs' arguments and the volume fsck checks afterwards.
        std::function<std::pair<std::vector<std::string>, std::vector<std::string>>(
            const fs::path& image, const LoopDevice& loop)>
            runs;
        std::function<std::string(const fs::path& image, const LoopDevice& loop)> volume;
    };
    const std::vector<Case> cases{
        {"an image and its loop device", false,
         [](const fs::path& image, const LoopDevice& loop) {
             return std::pair{std::vector<std::string>{image.string()},
                              std::vector<std::string>{loop.path()}};
         },
         [](const fs::path& image, const LoopDevice&) { return image.string(); }},
        {"a disk and its partition", true,
         [](const fs::path&, const LoopDevice& loop) {
             // The whole-disk run gets --format --force; the other run targets partition 1 of the
             // same loop device.
             return std::pair{std::vector<std::string>{"--format", "--force", loop.path()},
                              std::vector<std::string>{loop.partition(1)}};
         },
         [](const fs::path&, const LoopDevice& loop) { return loop.partition(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::MakeSampleTree(dir / "tree");
        const fs::path image = dir / "stick.img";
        if (c.partitioned) {
            MakeDiskImage(image);
        } else {
            test::MakeFatImage(image, 64 * kMiB, {"-F", "32"});
        }
        // An empty path means the image could not be attached.
        const LoopDevice loop(image);
        ASSERT_FALSE(loop.path().empty());
        if (c.partitioned) {
            ASSERT_TRUE(fs::exists(loop.partition(1)));
            RunTool({"mkfs.fat", "-F", "32", loop.partition(1)});
        }
        // Both runs share the source tree and --yes, and differ only in their target arguments.
        const auto [first_args, second_args] = c.runs(image, loop);
        std::vector<std::string> first{"--source", (dir / "tree").string(), "--yes"};
        std::vector<std::string> second = first;
        first.insert(first.end(), first_args.begin(), first_args.end());
        second.insert(second.end(), second_args.begin(), second_args.end());
        // The second run starts without waiting for the first, so the two overlap on one storage.
        const pid_t a = StartBrinlo(first, dir / "first.txt");
        const pid_t b = StartBrinlo(second, dir / "second.txt");
        const int a_code = test::WaitExit(a);
        const int b_code = test::WaitExit(b);
        std::string said = ReadAll(dir / "first.txt");
        said.append("\n----\n").append(ReadAll(dir / "second.txt"));
        // Exit codes are at least 0, so exactly one 0 plus a sum of 1 means the other run exited
        // with exactly 1.
        EXPECT_EQ((a_code == 0) + (b_code == 0), 1) << said;
        EXPECT_EQ(a_code + b_code, 1) << said;
        // find equals rfind only when the phrase appears at most once across both outputs.
        EXPECT_EQ(said.find("The boot drive is ready"), said.rfind("The boot drive is ready"))
            << said;
        // fsck -n only reads. The volume must check clean, with its boot sector still matching its
        // backup, after the run that was turned away.
        const ChildOutput fsck =
            RunChildCaptured({"fsck.fat", "-n", c.volume(image, loop)}, ChildEnvironment());
        EXPECT_EQ(fsck.exit_code, 0) << fsck.text;
        EXPECT_EQ(fsck.text.find("differences between boot sector and its backup"),
                  std::string::npos)
            << fsck.text;
    }
}

// fusefat keeps the image open for as long as it serves the mount.
TEST(StorageSharingTest, AnImageHeldByAFuseMountIsRefusedNamingTheProcess) {
    if (::geteuid() != 0 || !fs::exists("/dev/fuse") || !fs::exists("/usr/bin/fusefat")) {
        GTEST_SKIP() << "needs root, /dev/fuse and fusefat";
    }
    TempDir dir;
    test::MakeSampleTree(dir / "tree");
    const fs::path image = dir / "stick.img";
    test::MakeFatImage(image, 64 * kMiB, {"-F", "32"});
    const std::string before = ReadAll(image);
    const fs::path mount_point = dir / "mnt";
    fs::create_directory(mount_point);

    // -f keeps fusefat in the foreground, so the spawned pid is the process that holds the image
    // and that the message must name.
    std::vector<std::string> argv{"/usr/bin/fusefat",  "-f", "-o", "rw+", image.string(),
                                  mount_point.string()};
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The daemon's stdout and stderr go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t daemon = -1;
    // If the spawn fails, the ASSERT returns before Unmount exists, so there is nothing to clean
    // up.
    ASSERT_EQ(posix_spawn(&daemon, cargv[0], &actions, nullptr, cargv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The destructor runs on every exit after this point, including failed ASSERTs: it unmounts
    // first, then stops the daemon and reaps it.
    struct Unmount {
        pid_t daemon;
        fs::path point;
        ~Unmount() {
            RunChildCaptured({"umount", point.string()}, ChildEnvironment());
            ::kill(daemon, SIGTERM);
            ::waitpid(daemon, nullptr, 0);
        }
    } unmount{daemon, mount_point};
    // The mount point is padded with a blank on each side, so only the mountinfo mount-point field
    // matches, not a longer path that merely starts with it.
    std::string listed(1, ' ');
    listed.append(mount_point.string()).push_back(' ');
    const auto mounted = [&] {
        return ReadAll("/proc/self/mountinfo").find(listed) != std::string::npos;
    };
    // Polls up to 100 times at 50 ms, waiting about five seconds at most for the mount to appear.
    for (int i = 0; i < 100 && !mounted(); ++i) ::usleep(50 * 1000);
    ASSERT_TRUE(mounted());

    const pid_t run = StartBrinlo({"--source", (dir / "tree").string(), "--yes", image.string()},
                                  dir / "out.txt");
    EXPECT_EQ(test::WaitExit(run), 1);
    const std::string said = ReadAll(dir / "out.txt");
    // The expected text looks like "is held open by fusefat (process 4242)", with the daemon's
    // real pid.
    std::string named = "is held open by fusefat (process ";
    named.append(std::to_string(daemon)).push_back(')');
    EXPECT_NE(said.find(named), std::string::npos) << said;
    EXPECT_EQ(said.find("The boot drive is ready"), std::string::npos) << said;
}

}  // namespace
}  // namespace brinlo::linux_port
