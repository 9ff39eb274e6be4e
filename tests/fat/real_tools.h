// The real tools (mkfs.fat, mtools, fsck.fat, sfdisk) run on image files
// for the tests, in the environment the program gives them, so the engine
// meets volumes they made and is judged by them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_files.h"

namespace brinlo::test {

using Argv = std::vector<std::string>;

struct ToolOutput {
    int exit_code;     // -1 when it could not start, 128 + the signal that ended it
    std::string text;  // stdout and stderr, interleaved
};

// The test's own environment with `locale` in place of the user's.
std::vector<std::string> EnvironmentIn(std::string_view locale);

// Runs `argv` found in the PATH (with the sbin folders) in UTF-8, without
// the user's mtools settings; an `image_fd` of 0 or more becomes its
// descriptor 3, /dev/fd/3 to mtools.
ToolOutput RunCaptured(const Argv& argv, int image_fd = -1);

// The exit code of a started child, or 128 + the signal that ended it;
// -1 for no child.
int WaitExit(pid_t pid);

// RunCaptured; fails the test when the tool fails.
ToolOutput RunTool(const Argv& argv);

// A file of `size` bytes formatted with `mkfs.fat` and the given options.
void MakeFatImage(const std::filesystem::path& image, std::uint64_t size,
                  const std::vector<std::string>& mkfs_options);

// A sample source tree, as the demo makes it.
void MakeSampleTree(const std::filesystem::path& dir, const std::string& title = "Test Menu");

// A file of the drive, read out with mtype; empty when it is not there.
// "disk.img@@1M" names a volume 1 MiB into the image.
std::string DriveFile(const std::filesystem::path& image, const std::string& drive_path);

}  // namespace brinlo::test
