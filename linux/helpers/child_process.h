// Runs helper programs (mtools, syslinux) from an argument vector with an
// explicit environment, never through a shell, each in a process group of
// its own, and waits for them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brinlo::linux_port {

using Argv = std::vector<std::string>;
using Environment = std::vector<std::string>;  // "NAME=value" entries

// Descriptor 3 of a child that is handed the target: it names the target
// as /dev/fd/3, so no name the user typed ever reaches a helper program
// (mtools expands names that look like shell words).
inline constexpr int kChildTargetFd = 3;

// The exit code, -1 when the program could not be started, 128 + the
// signal number when a signal ended it (as shells report it). A
// `target_fd` of 0 or more becomes the child's kChildTargetFd.
int RunChild(const Argv& argv, const Environment& env, int target_fd = -1);

struct ChildOutput {
    int exit_code;
    std::string text;  // stdout and stderr, interleaved
};
ChildOutput RunChildCaptured(const Argv& argv, const Environment& env, int target_fd = -1);

struct WatchedOutput {
    int exit_code;
    std::string text;      // stdout and stderr, interleaved
    bool stalled = false;  // ended because it wrote nothing for too long
};

// Runs the child while watching the bytes it has written (the kernel's
// count, /proc/PID/io), handing each new total to `on_written` a few times
// a second. A child that writes nothing for `stall_limit` is ended with its
// group and reported as stalled instead of being waited on for ever.
WatchedOutput RunChildWatched(const Argv& argv, const Environment& env, int target_fd,
                              std::chrono::seconds stall_limit,
                              const std::function<void(std::uint64_t)>& on_written);

// A child left running while this program watches it: started as
// RunChild starts one, with its output into `output_fd`; looked at without
// waiting (nothing while it runs), and ended with its group: SIGTERM, then
// SIGKILL after the grace time.
std::optional<int> StartChild(const Argv& argv, const Environment& env, int output_fd,
                              int target_fd = -1);
std::optional<int> ChildExitCode(int pid);
int EndChild(int pid);

// Finds `program` in the PATH entry of `env`; a name with a '/' is kept.
// Empty when it is not found.
std::string FindProgram(const std::string& program, const Environment& env);

}  // namespace brinlo::linux_port
