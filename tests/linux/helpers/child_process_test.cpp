// Starting helpers: exit codes, output, and the environment they get.
#include "linux/helpers/child_process.h"

#include <gtest/gtest.h>

#include "linux/helpers/child_environment.h"

namespace brinlo::linux_port {
namespace {

// Each child run here gets only these two variables, and the argument test checks that env prints
// exactly them, sorted, ahead of what sh adds.
const Environment kEnv{"PATH=/usr/bin:/bin", "ONLY_THIS=1"};

TEST(ChildProcessTest, ReportsExitCodesSignalsAndUnstartablePrograms) {
    // A normal exit passes its code through (0, 7); a child killed by signal 9 reports 128 + 9 =
    // 137; a name not found on PATH, a path that does not exist and an empty argv all report -1.
    const std::pair<Argv, int> cases[] = {
        {{"true"}, 0},
        {{"sh", "-c", "exit 7"}, 7},
        {{"sh", "-c", "kill -9 $$"}, 128 + 9},
        {{"no-such-program-anywhere"}, -1},
        {{"/no/such/path"}, -1},
        {{}, -1},
    };
    for (const auto& [argv, code] : cases) {
        // The empty-argv case streams "" instead of calling back() on an empty vector; otherwise
        // the last argument names the failing case.
        EXPECT_EQ(RunChild(argv, kEnv), code) << (argv.empty() ? "" : argv.back());
    }
}

TEST(ChildProcessTest, ArgumentsReachTheChildVerbatimWithOnlyTheGivenEnvironment) {
    // After -c the script's $0 is "sh", so "a b", "$HOME" and "*;" arrive as $1..$3 and must come
    // back through "$@" unsplit and unexpanded, each followed by '|'.
    const ChildOutput out = RunChildCaptured(
        {"sh", "-c", "printf '%s|' \"$@\"; env | sort | tr '\\n' ' '; echo err >&2", "sh", "a b",
         "$HOME", "*;"},
        kEnv);
    EXPECT_EQ(out.exit_code, 0);
    // sh adds PWD, SHLVL and _ itself; nothing else may be there.
    EXPECT_EQ(out.text.substr(0, out.text.find("PWD=")),
              "a b|$HOME|*;|ONLY_THIS=1 PATH=/usr/bin:/bin ");
    // "err" goes to stderr, so finding it in text shows stderr is captured into the same text as
    // stdout.
    EXPECT_NE(out.text.find("err"), std::string::npos);
}

TEST(ChildProcessTest, StdinIsEmptySoAQuestionCannotHang) {
    // read returns status 1 at end of input, so "rc=1" proves stdin is at end of file, not left
    // open to a terminal.
    const ChildOutput out = RunChildCaptured({"sh", "-c", "read answer; echo \"rc=$?\""}, kEnv);
    EXPECT_EQ(out.text, "rc=1\n");
}

TEST(ChildProcessTest, AWatchedChildReportsTheBytesItWrites) {
    std::uint64_t last = 0;
    int reports = 0;
    // The callback checks that reported counts never go down and that at least one report arrives;
    // only the echoed "done" reaches text, since head's 3,000,000 bytes go to /dev/null.
    const WatchedOutput out =
        RunChildWatched({"sh", "-c", "head -c 3000000 /dev/zero > /dev/null; echo done"}, kEnv, -1,
                        std::chrono::seconds(30), [&](std::uint64_t written) {
                            EXPECT_GE(written, last);
                            last = written;
                            ++reports;
                        });
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_EQ(out.text, "done\n");
    EXPECT_FALSE(out.stalled);
    EXPECT_GE(reports, 1);
}

TEST(ChildProcessTest, AChildThatWritesNothingIsEndedWithItsWholeGroup) {
    // The grandchild keeps the output pipe open: only ending the whole
    // group lets the run go on.
    const auto started = std::chrono::steady_clock::now();
    // With a 1-second limit and no output, the run is marked stalled and ends with 128 + 15;
    // finishing under 20 seconds shows neither sleep 60 was waited for.
    const WatchedOutput out = RunChildWatched({"sh", "-c", "sleep 60 & sleep 60"}, kEnv, -1,
                                              std::chrono::seconds(1), [](std::uint64_t) {});
    EXPECT_TRUE(out.stalled);
    EXPECT_EQ(out.exit_code, 128 + 15);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(ChildProcessTest, AStalledChildThatIgnoresSigtermIsKilledAfterTheGrace) {
    // The whole group ignores SIGTERM, as a helper blocked on a device
    // effectively does.
    const auto started = std::chrono::steady_clock::now();
    // trap '' TERM is inherited by the background sleep, so SIGTERM does nothing. The exit of 128
    // + 9 after at least 4 and under 10 seconds shows a SIGKILL follows a grace period after the
    // 1-second stall.
    const WatchedOutput out =
        RunChildWatched({"sh", "-c", "trap '' TERM; sleep 60 & sleep 60"}, kEnv, -1,
                        std::chrono::seconds(1), [](std::uint64_t) {});
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(out.stalled);
    EXPECT_EQ(out.exit_code, 128 + 9);
    EXPECT_GE(took, std::chrono::seconds(4));
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(ChildEnvironmentTest, SetsLocaleAndMtoolsAndFindsSbinTools) {
    const Environment env = ChildEnvironment();
    // Each of these exact strings must be one whole entry of the environment.
    for (const char* entry : {"LC_ALL=C.UTF-8", "MTOOLS_SKIP_CHECK=1", "MTOOLSRC=/dev/null"}) {
        EXPECT_NE(std::find(env.begin(), env.end(), entry), env.end()) << entry;
    }
    EXPECT_FALSE(FindProgram("mkfs.fat", env).empty());
    // With PATH pointing nowhere even sh is not found, so the lookup uses only the given
    // environment's PATH and reports failure as an empty string.
    EXPECT_EQ(FindProgram("sh", {"PATH=/nowhere"}), "");
}

}  // namespace
}  // namespace brinlo::linux_port
