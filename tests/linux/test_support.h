// Temporary folders, small images made with the real tools, and running
// programs, for the Linux tests.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "linux/helpers/child_process.h"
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

// A program started with LC_ALL=C, not waited for; stdout and stderr go
// to `output`, stdin is /dev/null.
pid_t StartInC(const Argv& argv, const std::filesystem::path& output);
// Its exit code, or 128 + the signal that ended it.
int WaitExit(pid_t pid);

// A loop device over an image, with its partitions' nodes, detached again
// when the test ends however it ends.
class LoopDevice {
public:
    explicit LoopDevice(const std::filesystem::path& image);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    const std::string& path() const { return path_; }
    std::string partition(int number) const { return path_ + "p" + std::to_string(number); }

private:
    std::string path_;
};

// Loop devices need root; the tests that use them skip without it.
bool CanUseLoopDevices();

}  // namespace brinlo::test
