// Temporary folders, small images made with the real tools, and running
// programs, for the Linux tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "linux/child_process.h"
#include "tests/support/scratch_files.h"

namespace brinlo::test {

using linux_port::Argv;
using linux_port::ChildOutput;

// Runs a helper the way the program does; fails the test when it fails.
ChildOutput RunTool(const Argv& argv);

// A file of `size` bytes formatted with `mkfs.fat` and the given options.
void MakeFatImage(const std::filesystem::path& image, std::uint64_t size,
                  const std::vector<std::string>& mkfs_options);

// A sample source tree, as the demo makes it.
void MakeSampleTree(const std::filesystem::path& dir, const std::string& title = "Test Menu");

// A file of the drive, read out with mcopy; empty when it is not there.
std::string DriveFile(const std::filesystem::path& image, const std::string& drive_path);

}  // namespace brinlo::test
