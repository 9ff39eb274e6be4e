// Stopping a large fresh write: SIGINT and SIGHUP are honoured between
// chunks, long before the write would have ended, and kill -9 too leaves
// nothing under the image's name.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::RunTool;
using test::TempDir;
using Clock = std::chrono::steady_clock;

// Printed when the one-pass write begins.
constexpr std::string_view kWriting = "make the whole-disk image";

// A tree with 3 GiB of data that the kernel cannot leave as holes.
struct LargeTree {
    TempDir dir;
    fs::path tree = dir / "tree";
    LargeTree() {
        test::MakeSampleTree(tree);
        RunTool({"sh", "-c", "yes brinlo-interrupt-test | head -c 3G > \"$1\"", "sh",
                 (tree / "server/large.bin").string()});
    }
    std::vector<std::string> Args(const fs::path& image) const {
        return {BRINLO_USB_PATH,  "--source", tree.string(), "--yes",
                "--create-image", "4G",       image.string()};
    }
    // Nothing under the image's name, and no hidden stand-in beside it.
    std::vector<std::string> ImageFiles() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".img") != std::string::npos) found.push_back(name);
        }
        return found;
    }
};

// Starts a run and sends `signal_number` once its write has begun; how long
// it took to end after the signal, its exit code and what it said.
struct Stopped {
    Clock::duration after_signal;
    int exit_code;
    std::string said;
};
Stopped StopEarly(const LargeTree& t, const fs::path& image, int signal_number) {
    const fs::path output = t.dir / "out.txt";
    const pid_t run = test::StartInC(t.Args(image), output);
    for (int i = 0; i < 600 && ReadAll(output).find(kWriting) == std::string::npos; ++i) {
        ::usleep(10 * 1000);
    }
    EXPECT_NE(ReadAll(output).find(kWriting), std::string::npos) << ReadAll(output);
    ::usleep(100 * 1000);
    const auto signalled = Clock::now();
    ::kill(run, signal_number);
    const int code = test::WaitExit(run);
    return {Clock::now() - signalled, code, ReadAll(output)};
}

TEST(InterruptTest, SignalsEarlyInALargeFreshWriteStopItAtOnceAndLeaveNoImage) {
    LargeTree t;
    // The whole write, uninterrupted, for the yardstick.
    const auto started = Clock::now();
    const pid_t full = test::StartInC(t.Args(t.dir / "whole.img"), t.dir / "whole.txt");
    ASSERT_EQ(test::WaitExit(full), 0) << ReadAll(t.dir / "whole.txt");
    const auto whole = Clock::now() - started;
    fs::remove(t.dir / "whole.img");

    struct Case {
        int signal_number;
        const char* name;
    };
    for (const Case c :
         {Case{SIGINT, "SIGINT"}, Case{SIGHUP, "SIGHUP"}, Case{SIGTERM, "SIGTERM"}}) {
        SCOPED_TRACE(c.name);
        const Stopped stopped = StopEarly(t, t.dir / "stick.img", c.signal_number);
        EXPECT_EQ(stopped.exit_code, 128 + c.signal_number) << stopped.said;
        EXPECT_LT(stopped.after_signal, std::chrono::seconds(1)) << stopped.said;
        EXPECT_LT(stopped.after_signal * 3, whole) << stopped.said;
        EXPECT_NE(stopped.said.find("Stopped as asked"), std::string::npos) << stopped.said;
        EXPECT_EQ(stopped.said.find("The boot drive is ready"), std::string::npos) << stopped.said;
        EXPECT_EQ(t.ImageFiles(), std::vector<std::string>{}) << stopped.said;
    }
}

TEST(InterruptTest, KillNineDuringCreateImageLeavesNoFileUnderTheFinalName) {
    LargeTree t;
    const Stopped stopped = StopEarly(t, t.dir / "stick.img", SIGKILL);
    EXPECT_EQ(stopped.exit_code, 128 + SIGKILL);
    EXPECT_FALSE(fs::exists(t.dir / "stick.img"));
    // And the name is free for the next run.
    fs::remove(t.tree / "server/large.bin");
    const pid_t again = test::StartInC({BRINLO_USB_PATH, "--source", t.tree.string(), "--yes",
                                        "--create-image", "64M", (t.dir / "stick.img").string()},
                                       t.dir / "again.txt");
    EXPECT_EQ(test::WaitExit(again), 0) << ReadAll(t.dir / "again.txt");
    // syslinux's complaints about geometry it does not need are not passed on.
    EXPECT_EQ(ReadAll(t.dir / "again.txt").find("Could not get geometry"), std::string::npos)
        << ReadAll(t.dir / "again.txt");
}

}  // namespace
}  // namespace brinlo::linux_port
