/*
 * Starts the program under test in the C locale without waiting, with stdin from a given
 * descriptor or /dev/null and both output streams written to one file. LoopDevice attaches an
 * image with losetup, adds its partition nodes with partx, and removes them in the reverse order
 * when it is destroyed.
 */
#include "tests/linux/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

namespace brinlo::test {
namespace fs = std::filesystem;

pid_t StartInC(const Argv& given, const fs::path& output, int input) {
    // The copy is mutable, so data() yields the char* that posix_spawn's argv array needs.
    Argv argv = given;
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env = EnvironmentIn("C");
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = output.string();
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The dup2 runs after the open of descriptor 1, so stderr shares the output file and its
    // offset.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so argv[0] must be a path.
    const int started = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(started, 0);
    // On failure a test failure is already recorded, and -1 is returned.
    return started == 0 ? pid : -1;
}

LoopDevice::LoopDevice(const fs::path& image) {
    const ToolOutput out = RunTool({"losetup", "-f", "--show", image.string()});
    // losetup prints the device path on its first line; with no output, path_ stays empty and
    // nothing else is done.
    path_ = out.text.substr(0, out.text.find('\n'));
    // This kernel does not scan a loop device's partitions by itself.
    if (!path_.empty()) RunCaptured({"partx", "-a", path_});
}

LoopDevice::~LoopDevice() {
    if (path_.empty()) return;
    // The partition nodes are removed before the device is detached.
    RunCaptured({"partx", "-d", path_});
    RunCaptured({"losetup", "-d", path_});
}

bool CanUseLoopDevices() { return ::geteuid() == 0 && fs::exists("/dev/loop-control"); }

}  // namespace brinlo::test
