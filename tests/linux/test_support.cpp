#include "tests/linux/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "linux/helpers/child_environment.h"
#include "linux/unique_fd.h"

extern char** environ;

namespace brinlo::test {
namespace fs = std::filesystem;
using linux_port::ChildEnvironment;
using linux_port::RunChildCaptured;

ChildOutput RunTool(const Argv& argv) {
    ChildOutput out = RunChildCaptured(argv, ChildEnvironment());
    EXPECT_EQ(out.exit_code, 0) << argv[0] << ": " << out.text;
    return out;
}

void MakeFatImage(const fs::path& image, std::uint64_t size,
                  const std::vector<std::string>& mkfs_options) {
    fs::remove(image);
    RunTool({"truncate", "-s", std::to_string(size), image.string()});
    Argv argv{"mkfs.fat"};
    argv.insert(argv.end(), mkfs_options.begin(), mkfs_options.end());
    argv.push_back(image.string());
    RunTool(argv);
}

void MakeSampleTree(const fs::path& dir, const std::string& title) {
    RunTool({BRINLO_SCRIPTS_DIR "/make-sample-tree.sh", dir.string(), title});
}

std::string DriveFile(const fs::path& image, const std::string& drive_path) {
    // As the tool does it: mtools sees /dev/fd/3, never a name it might expand.
    const std::string text = image.string();
    const std::size_t at = text.find("@@");
    const linux_port::UniqueFd fd(::open(text.substr(0, at).c_str(), O_RDONLY | O_CLOEXEC));
    const std::string suffix = at == std::string::npos ? "" : text.substr(at);
    const ChildOutput out = RunChildCaptured(
        {"mtype", "-i", "/dev/fd/3" + suffix, "::" + drive_path}, ChildEnvironment(), fd.get());
    return out.exit_code == 0 ? out.text : std::string{};
}

pid_t StartInC(const Argv& given, const fs::path& output) {
    Argv argv = given;
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env{"LC_ALL=C"};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        if (!entry.starts_with("LC_") && !entry.starts_with("LANG")) env.emplace_back(entry);
    }
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = output.string();
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(started, 0);
    return started == 0 ? pid : -1;
}

int WaitExit(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

LoopDevice::LoopDevice(const fs::path& image) {
    const ChildOutput out = RunTool({"losetup", "-f", "--show", image.string()});
    path_ = out.text.substr(0, out.text.find('\n'));
    // This kernel does not scan a loop device's partitions by itself.
    if (!path_.empty()) RunChildCaptured({"partx", "-a", path_}, ChildEnvironment());
}

LoopDevice::~LoopDevice() {
    if (path_.empty()) return;
    RunChildCaptured({"partx", "-d", path_}, ChildEnvironment());
    RunChildCaptured({"losetup", "-d", path_}, ChildEnvironment());
}

bool CanUseLoopDevices() { return ::geteuid() == 0 && fs::exists("/dev/loop-control"); }

}  // namespace brinlo::test
