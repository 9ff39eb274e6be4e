// Names the tool prints, from the source tree or from the volume, cannot
// act on the user's terminal: a name holding an escape sequence that
// clears the screen, and a newline, shows both escaped, and the tool's
// whole output holds no control character but its own line breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "linux/helpers/child_environment.h"
#include "linux/helpers/child_process.h"
#include "tests/fat/image_files.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::TempDir;
using test::WriteAll;

// ESC [ 2 J clears a terminal; the newline would start a line of its own.
constexpr std::string_view kCrafted = "\x1b[2J\n";
constexpr std::string_view kShown = "\\x1B[2J\\x0A";

// A long name the volume holds in /EFI/BOOT, its first characters then
// overwritten with the crafted ones where the long-name slot keeps them.
void CraftedOnVolume(const fs::path& image, const TempDir& dir) {
    WriteAll(dir / "loader.efi", "not ours");
    RunTool({"mmd", "-i", image.string(), "::/EFI", "::/EFI/BOOT"});
    RunTool({"mcopy", "-i", image.string(), (dir / "loader.efi").string(),
             "::/EFI/BOOT/qqqqqqqqqqqq.efi"});
    std::string bytes = test::ReadAll(image);
    const std::string wide = {'q', 0, 'q', 0, 'q', 0, 'q', 0, 'q', 0};
    const std::size_t at = bytes.find(wide);
    ASSERT_NE(at, std::string::npos);
    for (std::size_t i = 0; i < kCrafted.size(); ++i) bytes[at + 2 * i] = kCrafted[i];
    WriteAll(image, bytes);
}

void CraftedInSource(const fs::path& tree) {
    std::string name = "a";
    name.append(kCrafted).append("b.txt");
    WriteAll(tree / "server" / name, "crafted");
}

struct NameCase {
    const char* name;
    std::function<void(const fs::path& tree, const fs::path& image, const TempDir& dir)> craft;
};

class PrintableNamesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PrintableNamesTest, ShowsControlCharactersEscaped) {
    TempDir dir;
    const fs::path tree = dir / "tree";
    test::MakeSampleTree(tree);
    const fs::path image = dir / "stick.img";
    test::MakeFatImage(image, 32 * 1024 * 1024, {"-F", "16"});
    GetParam().craft(tree, image, dir);
    if (::testing::Test::HasFatalFailure()) return;

    const ChildOutput run = RunChildCaptured(
        {BRINLO_USB_PATH, "--source", tree.string(), "--yes", image.string()}, ChildEnvironment());
    EXPECT_NE(run.text.find(kShown), std::string::npos) << run.text;
    const auto raw = std::ranges::find_if(run.text, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n') || byte == 0x7F;
    });
    EXPECT_EQ(raw, run.text.end())
        << "a raw control character at " << (raw - run.text.begin()) << " in:\n"
        << run.text;
}

INSTANTIATE_TEST_SUITE_P(
    Names, PrintableNamesTest,
    ::testing::Values(NameCase{"in_the_source", [](const fs::path& tree, const fs::path&,
                                                   const TempDir&) { CraftedInSource(tree); }},
                      NameCase{"on_the_volume",
                               [](const fs::path&, const fs::path& image, const TempDir& dir) {
                                   CraftedOnVolume(image, dir);
                               }}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace brinlo::linux_port
