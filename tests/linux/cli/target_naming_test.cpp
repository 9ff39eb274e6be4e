// A TARGET given by a stable name is taken, and is shown with the device or
// file it leads to: in the texts the user reads, and in real runs through a
// link to an image and to a loop device's partition.
#include "linux/cli/target_naming.h"

#include <gtest/gtest.h>

#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::RunTool;
using test::TempDir;

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(TargetNamingTest, ShowsALinkWithWhatItLeadsToWhereverTheWholeNameStands) {
    TempDir dir;
    test::WriteAll(dir / "stick.img", "x");
    fs::create_directories(dir / "by-id");
    fs::create_symlink("../stick.img", dir / "by-id/usb-X-part1");
    const std::string link = (dir / "by-id/usb-X-part1").string();
    const std::string real = fs::canonical(dir / "stick.img").string();
    const TargetNaming naming(link);
    EXPECT_EQ(naming.shown(), link + " (" + real + ")");
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"目标 " + link + " 已挂载", "目标 " + link + " (" + real + ") 已挂载"},
        {"Target " + link + ".", "Target " + link + " (" + real + ")."},
        {link + ":/isolinux", link + " (" + real + "):/isolinux"},
        {link + "“" + link, link + " (" + real + ")“" + link + " (" + real + ")"},
        {link + "0 and " + link + ".img", link + "0 and " + link + ".img"},
        {"/mnt" + link, "/mnt" + link},
        {"nothing of it", "nothing of it"},
    };
    for (const Case& c : cases) EXPECT_EQ(naming(c.text), c.shown) << c.text;

    // Names that are no link, or that a message could hold as a word, stay.
    fs::create_symlink(dir / "gone.img", dir / "dangling");
    for (const std::string& name :
         {(dir / "stick.img").string(), (dir / "dangling").string(), std::string("stick.img")}) {
        const TargetNaming plain(name);
        EXPECT_EQ(plain.shown(), name);
        EXPECT_EQ(plain("target " + name), "target " + name);
    }
}

// Runs declined (stdin is empty): the summary and the refusals are shown,
// nothing is written.
std::string Said(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {BRINLO_USB_PATH, "--source", (dir / "tree").string()});
    const pid_t run = test::StartInC(args, dir / "said.txt");
    test::WaitExit(run);
    return ReadAll(dir / "said.txt");
}

TEST(TargetNamingTest, ALinkToAnImageIsTakenAndShownWithTheImage) {
    TempDir dir;
    test::MakeSampleTree(dir / "tree");
    test::MakeFatImage(dir / "stick.img", 40 * kMiB, {"-F", "32"});
    fs::create_directories(dir / "by-label");
    fs::create_symlink(dir / "stick.img", dir / "by-label/STICK");
    const std::string before = ReadAll(dir / "stick.img");
    const std::string said = Said(dir, {(dir / "by-label/STICK").string()});
    const std::string shown =
        (dir / "by-label/STICK").string() + " (" + fs::canonical(dir / "stick.img").string() + ")";
    EXPECT_NE(said.find("Will write to: " + shown), std::string::npos) << said;
    EXPECT_NE(said.find("Please confirm"), std::string::npos) << said;
    EXPECT_TRUE(ReadAll(dir / "stick.img") == before);
}

TEST(TargetNamingTest, ALinkToALoopPartitionIsTakenAndShownWithTheDevice) {
    if (!test::CanUseLoopDevices()) GTEST_SKIP() << "loop devices need root";
    TempDir dir;
    test::MakeSampleTree(dir / "tree");
    const fs::path image = dir / "disk.img";
    RunTool({"truncate", "-s", std::to_string(64 * kMiB), image.string()});
    RunTool({"sh", "-c", "printf 'label: dos\\nstart=2048, type=c\\n' | sfdisk -q \"$1\"", "sh",
             image.string()});
    const test::LoopDevice loop(image);
    ASSERT_FALSE(loop.path().empty());
    RunTool({"mkfs.fat", "-F", "32", loop.partition(1)});
    fs::create_directories(dir / "by-id");
    const fs::path link = dir / "by-id/usb-Test_Stick-0:0-part1";
    fs::create_symlink(loop.partition(1), link);
    const std::string shown = link.string() + " (" + loop.partition(1) + ")";

    const std::string said = Said(dir, {link.string()});
    EXPECT_NE(said.find(shown), std::string::npos) << said;
    EXPECT_NE(said.find("Please confirm"), std::string::npos) << said;
    // A refusal names it the same way.
    const std::string refused = Said(dir, {"--format", link.string()});
    EXPECT_NE(refused.find(shown + " is"), std::string::npos) << refused;
}

}  // namespace
}  // namespace brinlo::linux_port
