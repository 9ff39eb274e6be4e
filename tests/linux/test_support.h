// What the Linux tests need beyond the engine tests' support (scratch
// folders, the real tools): the program started in the C locale, and loop
// devices.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fat/real_tools.h"
#include "tests/support/scratch_files.h"

namespace brinlo::test {

// A program started with LC_ALL=C, not waited for; stdout and stderr go
// to `output`, stdin is `input` where given, else /dev/null.
pid_t StartInC(const Argv& argv, const std::filesystem::path& output, int input = -1);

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
