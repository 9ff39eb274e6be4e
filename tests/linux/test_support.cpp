#include "tests/linux/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "linux/child_environment.h"
#include "linux/unique_fd.h"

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

}  // namespace brinlo::test
