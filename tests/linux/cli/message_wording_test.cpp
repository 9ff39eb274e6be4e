// What the tool says matches what it does, in English: each case prepares
// a target, runs without --yes (stdin is empty, so the question is
// declined and nothing is written) and looks at the words.
#include <gtest/gtest.h>

#include <functional>

#include "linux/helpers/child_process.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::RunTool;
using test::TempDir;

constexpr std::uint64_t kMiB = 1024 * 1024;

// prepare returns the options and target appended after --source. said lists fragments the output
// must contain, and not_said lists fragments it must not.
struct WordingCase {
    const char* name;
    // Makes the target in `dir`; the options and the target to run with.
    std::function<std::vector<std::string>(const fs::path& dir)> prepare;
    std::vector<std::string> said;
    std::vector<std::string> not_said;
};

const WordingCase kCases[] = {
    {"a newline in the target's name cannot forge a line",
     [](const fs::path& dir) {
         // A newline inside the file name must show as \x0A, still followed by the size in
         // parentheses, so the rest of the name never starts a line of its own.
         const fs::path image = dir / "stick\nWill write to: other.img";
         test::MakeFatImage(image, 40 * kMiB, {"-F", "32"});
         return std::vector<std::string>{image.string()};
     },
     {"stick\\x0AWill write to: other.img ("},
     {"\nWill write to: other.img"}},
    {"--format says everything is erased",
     [](const fs::path& dir) {
         // A zero-filled file with no file system: the question must say all is erased, not that
         // same-named files are overwritten.
         RunTool({"truncate", "-s", std::to_string(64 * kMiB), (dir / "disk.img").string()});
         return std::vector<std::string>{"--format", (dir / "disk.img").string()};
     },
     {"This erases everything on the disk above"},
     {"files of the same name"}},
    {"--create-image speaks of a new file",
     [](const fs::path& dir) {
         // The file does not exist yet, so the question must speak of a new file.
         return std::vector<std::string>{"--create-image", "64M", (dir / "new.img").string()};
     },
     {"This makes the new image file above"},
     {"files of the same name"}},
    {"a GPT's protective entry is no partition to name",
     [](const fs::path& dir) {
         const fs::path image = dir / "gpt.img";
         RunTool({"truncate", "-s", std::to_string(64 * kMiB), image.string()});
         // A GPT with one basic data partition. Its protective MBR entry of type 0xee must not be
         // described as partition 1.
         RunTool({"sh", "-c",
                  "printf 'label: gpt\\nstart=2048, size=20000, "
                  "type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\\n' | sfdisk -q \"$1\"",
                  "sh", image.string()});
         return std::vector<std::string>{image.string()};
     },
     {"the partitions of its GPT partition table"},
     {"partition 1", "type 0xee"}},
    // Counts read right whatever the number; English punctuation only.
    {"an existing volume keeps other files",
     [](const fs::path& dir) {
         // A FAT32 volume already there: files are overwritten by name, the count must not read "1
         // files", and only English punctuation may appear.
         test::MakeFatImage(dir / "stick.img", 40 * kMiB, {"-F", "32"});
         return std::vector<std::string>{(dir / "stick.img").string()};
     },
     {"files of the same name on the target are overwritten", "(files: "},
     {" 1 files", "、", "【", "】"}},
};

class WordingTest : public ::testing::TestWithParam<WordingCase> {};

// Gives gtest the case's name for parameterized test names and failure messages.
void PrintTo(const WordingCase& c, std::ostream* out) { *out << c.name; }

TEST_P(WordingTest, SaysWhatHappens) {
    const WordingCase& c = GetParam();
    TempDir dir;
    test::MakeSampleTree(dir / "tree");
    std::vector<std::string> argv{BRINLO_USB_PATH, "--source", (dir / "tree").string()};
    // Options and target from prepare follow --source, and prepare builds the target inside the
    // same temporary directory.
    for (const std::string& arg : c.prepare(dir.path())) argv.push_back(arg);
    const pid_t run = test::StartInC(argv, dir / "said.txt");
    // The exit code is not checked here, since the declined question ends the run before any
    // write.
    test::WaitExit(run);
    const std::string said = ReadAll(dir / "said.txt");
    for (const std::string& words : c.said) {
        EXPECT_NE(said.find(words), std::string::npos) << words << "\n" << said;
    }
    for (const std::string& words : c.not_said) {
        EXPECT_EQ(said.find(words), std::string::npos) << words << "\n" << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, WordingTest, testing::ValuesIn(kCases));

// The loader's installer failing (the host's disk full, say) after a new
// image was written: the step fails and the run says the image is gone.
TEST(FailedStepTest, ANewImageWhoseLoaderFailedIsRemovedAndTheRunSaysSo) {
    TempDir dir;
    test::MakeSampleTree(dir / "tree");
    test::WriteAll(dir / "bin/syslinux",
                   "#!/bin/sh\necho 'syslinux: No space left on device' >&2\nexit 1\n");
    fs::permissions(dir / "bin/syslinux", fs::perms::owner_all);
    const std::string path = "PATH=" + (dir / "bin").string() + ":/usr/bin:/bin:/usr/sbin:/sbin";
    const ChildOutput run =
        RunChildCaptured({BRINLO_USB_PATH, "--source", (dir / "tree").string(), "--yes",
                          "--create-image", "64M", (dir / "new.img").string()},
                         {path, "LC_ALL=C"});
    // The run fails with 1, passes on the installer's message, says the unfinished image is
    // removed, and the file is indeed gone.
    EXPECT_EQ(run.exit_code, 1) << run.text;
    EXPECT_NE(run.text.find("No space left on device"), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("The unfinished new image"), std::string::npos) << run.text;
    EXPECT_FALSE(fs::exists(dir / "new.img"));
}

// Every mode counts its steps from 1, each number once, --verify included.
TEST(StepNumbersTest, RunFromOneWithoutGapsOrRepeatsInEveryMode) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool existing;
        int steps;
    };
    // An existing volume takes 7 steps, a new image one more, and --verify adds one to each: 8, 8
    // and 9.
    const Case cases[] = {
        {"existing volume", {}, true, 7},
        {"existing volume, --verify", {"--verify"}, true, 8},
        {"new image", {"--create-image", "64M"}, false, 8},
        {"new image, --verify", {"--verify", "--create-image", "64M"}, false, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::MakeSampleTree(dir / "tree");
        const fs::path image = dir / "stick.img";
        if (c.existing) test::MakeFatImage(image, 40 * kMiB, {"-F", "32"});
        std::vector<std::string> argv{BRINLO_USB_PATH, "--source", (dir / "tree").string(),
                                      "--yes"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(image.string());
        ASSERT_EQ(test::WaitExit(test::StartInC(argv, dir / "said.txt")), 0)
            << ReadAll(dir / "said.txt");
        const std::string said = ReadAll(dir / "said.txt");
        std::vector<int> started;
        // "\nStep " is six characters, so the number starts at at + 6. Only a number followed
        // directly by ':' counts as a step start, so other mentions of a step are skipped. A step
        // on the very first line, with no newline before it, would not be counted.
        for (std::size_t at = said.find("\nStep "); at != std::string::npos;
             at = said.find("\nStep ", at + 1)) {
            const std::size_t number_end = said.find_first_not_of("0123456789", at + 6);
            if (said[number_end] == ':') started.push_back(std::stoi(said.substr(at + 6)));
        }
        // The expected list is 1 to steps in order, so a gap, a repeat or a wrong order all fail.
        std::vector<int> expected(static_cast<std::size_t>(c.steps));
        for (int i = 0; i < c.steps; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
        EXPECT_EQ(started, expected) << said;
    }
}

}  // namespace
}  // namespace brinlo::linux_port
