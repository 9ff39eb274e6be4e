// Several targets in one run, on image files and real loop devices: all
// made alike, one that fails leaving the others ready, one storage under
// two names refused before anything is written, and Ctrl-C stopping every
// write with a word on what each target holds; new volumes of one size
// alike but for their volume IDs, and of other sizes each its own.
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "tests/fat/image_files.h"
#include "tests/linux/test_support.h"

namespace brinlo::test {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kMiB = 1024 * 1024;

struct Said {
    int exit_code;
    std::string said;  // stdout and stderr
};

Said RunBrinlo(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {BRINLO_USB_PATH, "--source", (dir / "tree").string(), "--yes"});
    const pid_t pid = StartInC(args, dir / "said.txt");
    const int code = WaitExit(pid);
    return {code, ReadAll(dir / "said.txt")};
}

// Every file of the tree where the drive keeps it, read back with mtools.
void ExpectHoldsTheTree(const TempDir& dir, const std::string& volume) {
    const fs::path tree = dir / "tree";
    EXPECT_EQ(DriveFile(volume, "/syslinux.cfg"), ReadAll(tree / "isolinux/isolinux.cfg"));
    for (const auto& [folder, on_drive] :
         {std::pair{"isolinux", "/isolinux"}, std::pair{"server", "/els/server"},
          std::pair{"linux", "/els/linux"}}) {
        for (const auto& entry : fs::recursive_directory_iterator(tree / folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string inside = fs::relative(entry.path(), tree / folder).string();
            EXPECT_EQ(DriveFile(volume, std::string(on_drive) + "/" + inside),
                      ReadAll(entry.path()))
                << volume << " " << inside;
        }
    }
    EXPECT_FALSE(DriveFile(volume, "/ldlinux.sys").empty()) << volume;
}

TEST(SeveralTargetsTest, EveryTargetIsMadeAlikeAndTheTableNamesEach) {
    struct Case {
        const char* what;
        bool needs_loop;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"three new images", false, {"--create-image", "64M"}},
        {"three images and a loop device laid out anew", true, {"--format", "--force"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_loop && !CanUseLoopDevices()) continue;
        TempDir dir;
        MakeSampleTree(dir / "tree");
        std::vector<std::string> args = c.options;
        std::vector<std::string> volumes;
        for (const char* name : {"a.img", "b.img", "c.img"}) {
            if (c.needs_loop) RunTool({"truncate", "-s", "64M", (dir / name).string()});
            args.push_back((dir / name).string());
            volumes.push_back((dir / name).string() + "@@1M");
        }
        std::optional<LoopDevice> loop;
        if (c.needs_loop) {
            RunTool({"truncate", "-s", "64M", (dir / "loop.img").string()});
            loop.emplace(dir / "loop.img");
            args.push_back(loop->path());
            volumes.push_back((dir / "loop.img").string() + "@@1M");
        }
        const Said run = RunBrinlo(dir, args);
        ASSERT_EQ(run.exit_code, 0) << run.said;
        for (const std::string& target : std::vector<std::string>(args.begin() + 2, args.end())) {
            if (target.starts_with("-")) continue;
            EXPECT_NE(run.said.find(target + " | "), std::string::npos) << run.said;
        }
        for (const std::string& volume : volumes) ExpectHoldsTheTree(dir, volume);
    }
}

// Each new image checked by fsck.fat, with its volume ID, and the volume
// filling the image, whatever size the others have.
TEST(SeveralTargetsTest, NewVolumesOfOneSizeDifferOnlyInTheirIds) {
    struct Case {
        const char* what;
        std::vector<std::string> sizes;  // one image of each, in one run
    };
    const Case cases[] = {
        {"four of one size", {"64M", "64M", "64M", "64M"}},
        {"two sizes", {"64M", "300M"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        MakeSampleTree(dir / "tree");
        // Targets of one size are given together; --create-image takes one.
        std::vector<fs::path> images;
        std::string listing;
        std::set<std::string> ids;
        for (std::size_t at = 0; at < c.sizes.size();) {
            std::vector<std::string> args = {"--create-image", c.sizes[at]};
            for (const std::string& size = c.sizes[at]; at < c.sizes.size() && c.sizes[at] == size;
                 ++at) {
                images.push_back(dir / std::to_string(at));
                images.back() += ".img";
                args.push_back(images.back().string());
            }
            const Said run = RunBrinlo(dir, args);
            ASSERT_EQ(run.exit_code, 0) << run.said;
        }
        for (const fs::path& image : images) {
            SCOPED_TRACE(image.string());
            const fs::path volume = image.string() + ".volume";
            RunTool({"dd", "if=" + image.string(), "of=" + volume.string(), "bs=1M", "skip=1"});
            const FsckReport fsck = Fsck(volume);
            EXPECT_EQ(fsck.exit_code, 0);
            EXPECT_TRUE(fsck.complaints.empty()) << fsck.complaints.front();
            // The volume's sectors, 32 bits at 0x20: the image past 1 MiB, but
            // for the rounding to whole FAT sectors.
            const std::string total = ReadAt(volume, 0x20, 4);
            std::uint64_t sectors = 0;
            for (std::size_t i = 4; i-- > 0;)
                sectors = sectors << 8 | static_cast<std::uint8_t>(total[i]);
            EXPECT_LE(sectors * 512, fs::file_size(image) - kMiB);
            EXPECT_GT(sectors * 512, fs::file_size(image) - 2 * kMiB);
            ids.insert(ReadAt(volume, 0x43, 4));
            const std::string files =
                RunTool({"mdir", "-/", "-b", "-i", image.string() + "@@1M", "::/"}).text;
            if (listing.empty()) listing = files;
            EXPECT_EQ(files, listing);
            EXPECT_NE(files.find("::/els/server/"), std::string::npos) << files;
            fs::remove(volume);
        }
        EXPECT_EQ(ids.size(), images.size());
    }
}

// A tmpfs smaller than the tree fills up halfway through the image on it.
TEST(SeveralTargetsTest, ATargetThatFailsStopsOnlyItselfAndIsNamed) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    TempDir dir;
    MakeSampleTree(dir / "tree");
    WriteAll(dir / "tree/server/big.bin", std::string(12 * kMiB, 'x'));
    fs::create_directory(dir / "small");
    ASSERT_EQ(::mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=8m"), 0);
    const std::string small = (dir / "small/stick.img").string();
    const Said run = RunBrinlo(
        dir, {"--create-image", "64M", (dir / "a.img").string(), small, (dir / "b.img").string()});
    ::umount2((dir / "small").c_str(), MNT_DETACH);
    EXPECT_EQ(run.exit_code, 3) << run.said;
    EXPECT_NE(run.said.find(small + " | - | failed"), std::string::npos) << run.said;
    for (const char* name : {"a.img", "b.img"}) {
        EXPECT_NE(run.said.find((dir / name).string() + " | - | ready"), std::string::npos)
            << run.said;
        ExpectHoldsTheTree(dir, (dir / name).string() + "@@1M");
    }
}

// Both names are left out, and neither image changes.
TEST(SeveralTargetsTest, OneStorageUnderTwoNamesIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        bool needs_loop;
    };
    for (const Case& c :
         {Case{"an image and a link to it", false}, Case{"an image and its loop device", true}}) {
        SCOPED_TRACE(c.what);
        if (c.needs_loop && !CanUseLoopDevices()) continue;
        TempDir dir;
        MakeSampleTree(dir / "tree");
        const fs::path image = dir / "stick.img";
        MakeFatImage(image, 64 * kMiB, {"-F", "32"});
        const std::string before = ReadAll(image);
        std::optional<LoopDevice> loop;
        std::string second = (dir / "link.img").string();
        if (c.needs_loop) {
            loop.emplace(image);
            second = loop->path();
        } else {
            fs::create_symlink(image, second);
        }
        const Said run = RunBrinlo(dir, {image.string(), second});
        EXPECT_EQ(run.exit_code, 1) << run.said;
        EXPECT_NE(run.said.find("are one storage"), std::string::npos) << run.said;
        EXPECT_TRUE(ReadAll(image) == before);
    }
}

// A left-out target whose name holds a line break and an escape is named
// with them shown as \xNN, so its line cannot pass for another.
TEST(SeveralTargetsTest, ALeftOutTargetIsNamedPrintably) {
    TempDir dir;
    MakeSampleTree(dir / "tree");
    // An image that is there already: --create-image refuses it.
    const fs::path odd = dir / "two\nlines\x1b[2J/stick.img";
    fs::create_directory(odd.parent_path());
    WriteAll(odd, "not to be overwritten");
    const Said run =
        RunBrinlo(dir, {"--create-image", "64M", (dir / "a.img").string(), odd.string()});
    EXPECT_EQ(run.exit_code, 3) << run.said;
    const std::string printable = (dir / "two\\x0Alines\\x1B[2J/stick.img").string();
    EXPECT_NE(run.said.find("\n  " + printable + ": "), std::string::npos) << run.said;
    EXPECT_NE(run.said.find(printable + " | - | left out"), std::string::npos) << run.said;
    EXPECT_NE(run.said.find((dir / "a.img").string() + " | - | ready"), std::string::npos)
        << run.said;
    EXPECT_EQ(ReadAll(odd), "not to be overwritten");
}

// Each case waits until every target is in the step that copies the large
// file, then sends SIGINT: all three writes stop at once, and the table
// has one line per target saying what it holds now.
TEST(SeveralTargetsTest, CtrlCStopsEveryWriteAndTheTableSaysWhatEachHolds) {
    struct Case {
        const char* what;
        bool fresh;                // --create-image, else existing FAT32 volumes
        std::string_view writing;  // printed by each target once its large write began
        std::string_view holds;    // what the table says each target holds
    };
    const Case cases[] = {
        {"three new images", true, "make the whole-disk image", "was deleted"},
        {"three FAT32 volumes", false, "copy the folder server", "stays there"},
    };
    TempDir dir;
    MakeSampleTree(dir / "tree");
    // 600 MiB the kernel cannot leave as holes: each write takes seconds.
    RunTool({"sh", "-c", "yes brinlo-several-interrupt | head -c 600M > \"$1\"", "sh",
             (dir / "tree/server/large.bin").string()});
    const char* const names[] = {"a.img", "b.img", "c.img"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {BRINLO_USB_PATH, "--source", (dir / "tree").string(),
                                         "--yes"};
        if (c.fresh) args.insert(args.end(), {"--create-image", "1G"});
        for (const char* name : names) {
            fs::remove(dir / name);
            if (!c.fresh) MakeFatImage(dir / name, 1024 * kMiB, {"-F", "32"});
            args.push_back((dir / name).string());
        }
        const fs::path output = dir / "said.txt";
        const pid_t run = StartInC(args, output);
        // A line of that target's progress naming its large write.
        const auto all_writing = [&] {
            const std::string said = ReadAll(output);
            return std::all_of(std::begin(names), std::end(names), [&](const char* name) {
                const std::string prefix = (dir / name).string() + ": ";
                for (std::size_t at = said.find(prefix); at != std::string::npos;
                     at = said.find(prefix, at + 1)) {
                    const std::string line = said.substr(at, said.find('\n', at) - at);
                    if (line.find(c.writing) != std::string::npos) return true;
                }
                return false;
            });
        };
        for (int i = 0; i < 1000 && !all_writing(); ++i) ::usleep(10 * 1000);
        ASSERT_TRUE(all_writing()) << ReadAll(output);
        const auto signalled = std::chrono::steady_clock::now();
        ::kill(run, SIGINT);
        const int code = WaitExit(run);
        const auto after_signal = std::chrono::steady_clock::now() - signalled;
        const std::string said = ReadAll(output);
        EXPECT_EQ(code, 130) << said;
        EXPECT_LT(after_signal, std::chrono::seconds(2)) << said;
        EXPECT_EQ(said.find("| ready |"), std::string::npos) << said;
        for (const char* name : names) {
            const std::string row = (dir / name).string() + " | - | stopped | ";
            const std::size_t at = said.find(row);
            ASSERT_NE(at, std::string::npos) << said;
            EXPECT_EQ(said.find(row, at + 1), std::string::npos) << said;
            const std::string line = said.substr(at, said.find('\n', at) - at);
            EXPECT_NE(line.find(c.holds), std::string::npos) << line;
            EXPECT_EQ(fs::exists(dir / name), !c.fresh) << name;
        }
    }
}

}  // namespace
}  // namespace brinlo::test
