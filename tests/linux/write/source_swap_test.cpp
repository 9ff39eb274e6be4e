// A source file swapped between the plan and the writing, while the tool
// waits at its question: for a symbolic link to a file outside the tree
// (what another user who can write the source folder could do to a run as
// root), or for another file. The step fails naming the file, and nothing
// of what was swapped in reaches the target.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/fat/image_files.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::TempDir;
using test::WriteAll;

constexpr std::string_view kMarker = "OUTSIDE-";

struct SwapCase {
    const char* name;
    bool new_image;    // --create-image, else a FAT volume that is there already
    bool to_link;      // for a link to a file outside the tree, else for another file
    const char* file;  // in the sample tree
};

// Content that differs from the planned file's and has its size, so that
// no size check can catch the swap.
std::string MarkedContent(std::uint64_t size) {
    std::string text;
    while (text.size() < size) text.append(kMarker);
    text.resize(size);
    return text;
}

// The question's words in the C locale, at the end of what the tool said.
bool Asking(const std::string& said) { return said.find("Type yes") != std::string::npos; }

class SourceSwapTest : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SourceSwapTest, FailsTheStepByNameWithNothingOfTheSwappedFileWritten) {
    const SwapCase& c = GetParam();
    TempDir dir;
    const fs::path tree = dir / "tree";
    test::MakeSampleTree(tree);
    const fs::path planned = tree / c.file;
    const std::string content = MarkedContent(fs::file_size(planned));
    const fs::path image = dir / "stick.img";
    test::Argv argv{BRINLO_USB_PATH, "--source", tree.string()};
    if (c.new_image) {
        argv.insert(argv.end(), {"--create-image", "64M"});
    } else {
        test::MakeFatImage(image, 32 * 1024 * 1024, {"-F", "16"});
    }
    argv.push_back(image.string());

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const fs::path said = dir / "said.txt";
    const pid_t run = test::StartInC(argv, said, ends[0]);
    ::close(ends[0]);
    ASSERT_GT(run, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Asking(ReadAll(said)) && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        ASSERT_EQ(::waitpid(run, &status, WNOHANG), 0) << "ended before asking:\n" << ReadAll(said);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(Asking(ReadAll(said))) << ReadAll(said);

    if (c.to_link) {
        WriteAll(dir / "outside.bin", content);
        fs::remove(planned);
        fs::create_symlink(dir / "outside.bin", planned);
    } else {
        WriteAll(dir / "other.bin", content);
        fs::rename(dir / "other.bin", planned);
    }
    ASSERT_EQ(::write(ends[1], "yes\n", 4), 4);
    ::close(ends[1]);

    EXPECT_NE(test::WaitExit(run), 0);
    const std::string output = ReadAll(said);
    EXPECT_NE(output.find(planned.string()), std::string::npos) << output;
    // A new image that failed is not left behind; a volume keeps what
    // the steps before wrote, but none of the swapped-in bytes.
    EXPECT_EQ(fs::exists(image), !c.new_image);
    if (!c.new_image) {
        EXPECT_EQ(ReadAll(image).find(kMarker), std::string::npos);
        EXPECT_EQ(test::DriveFile(image, "/els/" + std::string(c.file)).find(kMarker),
                  std::string::npos);
    }
}

// One file below the size read in one call and one above it, each way.
INSTANTIATE_TEST_SUITE_P(
    Swaps, SourceSwapTest,
    ::testing::Values(SwapCase{"image_link", true, true, "server/setup.txt"},
                      SwapCase{"image_other_file", true, false, "linux/images/linux.img"},
                      SwapCase{"volume_link", false, true, "linux/images/linux.img"},
                      SwapCase{"volume_other_file", false, false, "server/setup.txt"},
                      // The boot menu, which the plan reads as well as copies.
                      SwapCase{"image_boot_menu_link", true, true, "isolinux/isolinux.cfg"},
                      SwapCase{"volume_boot_menu", false, false, "isolinux/isolinux.cfg"}),
    [](const ::testing::TestParamInfo<SwapCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace brinlo::linux_port
