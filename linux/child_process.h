// Runs helper programs (mtools, syslinux, mkfs.fat) from an argument vector
// with an explicit environment, never through a shell, and waits for them.
#pragma once

#include <functional>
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

// Hands each line the child prints to `on_line` as soon as it is printed.
// The child writes to a pseudo-terminal, so it flushes per line instead of
// holding its output back until it ends.
int RunChildByLine(const Argv& argv, const Environment& env,
                   const std::function<void(std::string_view)>& on_line, int target_fd = -1);

// Finds `program` in the PATH entry of `env`; a name with a '/' is kept.
// Empty when it is not found.
std::string FindProgram(const std::string& program, const Environment& env);

}  // namespace brinlo::linux_port
