#include "tests/linux/test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "linux/child_environment.h"

namespace brinlo::linux_port::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "brinlo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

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

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string content(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    return content;
}

void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string DriveFile(const fs::path& image, const std::string& drive_path) {
    const ChildOutput out =
        RunChildCaptured({"mtype", "-i", image.string(), "::" + drive_path}, ChildEnvironment());
    return out.exit_code == 0 ? out.text : std::string{};
}

}  // namespace brinlo::linux_port::testing
