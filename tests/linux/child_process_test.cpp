// Starting helpers: exit codes, output, and the environment they get.
#include "linux/child_process.h"

#include <gtest/gtest.h>

#include "linux/child_environment.h"

namespace brinlo::linux_port {
namespace {

const Environment kEnv{"PATH=/usr/bin:/bin", "ONLY_THIS=1"};

TEST(ChildProcessTest, ReportsExitCodesSignalsAndUnstartablePrograms) {
    const std::pair<Argv, int> cases[] = {
        {{"true"}, 0},
        {{"sh", "-c", "exit 7"}, 7},
        {{"sh", "-c", "kill -9 $$"}, 128 + 9},
        {{"no-such-program-anywhere"}, -1},
        {{"/no/such/path"}, -1},
        {{}, -1},
    };
    for (const auto& [argv, code] : cases) {
        EXPECT_EQ(RunChild(argv, kEnv), code) << (argv.empty() ? "" : argv.back());
    }
}

TEST(ChildProcessTest, ArgumentsReachTheChildVerbatimWithOnlyTheGivenEnvironment) {
    const ChildOutput out = RunChildCaptured(
        {"sh", "-c", "printf '%s|' \"$@\"; env | sort | tr '\\n' ' '; echo err >&2", "sh", "a b",
         "$HOME", "*;"},
        kEnv);
    EXPECT_EQ(out.exit_code, 0);
    // sh adds PWD, SHLVL and _ itself; nothing else may be there.
    EXPECT_EQ(out.text.substr(0, out.text.find("PWD=")),
              "a b|$HOME|*;|ONLY_THIS=1 PATH=/usr/bin:/bin ");
    EXPECT_NE(out.text.find("err"), std::string::npos);
}

TEST(ChildProcessTest, StdinIsEmptySoAQuestionCannotHang) {
    const ChildOutput out = RunChildCaptured({"sh", "-c", "read answer; echo \"rc=$?\""}, kEnv);
    EXPECT_EQ(out.text, "rc=1\n");
}

TEST(ChildProcessTest, LinesArriveOneByOneFromAChildThatBuffersForPipes) {
    std::vector<std::string> lines;
    // awk buffers its output fully when it writes into a pipe; on the
    // pseudo-terminal it flushes per line, and the lines come without CR.
    const int code =
        RunChildByLine({"awk", "BEGIN { print \"one\"; print \"two\"; printf \"tail\" }"}, kEnv,
                       [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "tail"}));
}

TEST(ChildEnvironmentTest, SetsLocaleAndMtoolsAndFindsSbinTools) {
    const Environment env = ChildEnvironment();
    for (const char* entry : {"LC_ALL=C.UTF-8", "MTOOLS_SKIP_CHECK=1", "MTOOLSRC=/dev/null"}) {
        EXPECT_NE(std::find(env.begin(), env.end(), entry), env.end()) << entry;
    }
    EXPECT_FALSE(FindProgram("mkfs.fat", env).empty());
    EXPECT_EQ(FindProgram("sh", {"PATH=/nowhere"}), "");
}

}  // namespace
}  // namespace brinlo::linux_port
