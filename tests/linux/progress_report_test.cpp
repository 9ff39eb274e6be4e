// Progress output for pipes and for terminals.
#include "linux/progress_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace brinlo::linux_port {
namespace {

// Advance takes running totals of bytes and files. Step 6 counts up to 2048 bytes over 4 files and
// has a note halfway through; step 9 has nothing to count (0, 0).
void RunTwoSteps(ProgressReport& progress) {
    progress.StepStarted(6, "复制文件夹 isolinux", 2048, 4);
    progress.Advance(1024, 2);
    progress.Note("mcopy: a warning");
    progress.Advance(2048, 4);
    progress.StepDone();
    progress.StepStarted(9, "安装引导", 0, 0);
    progress.StepDone();
    progress.End();
}

TEST(ProgressReportTest, PlainOutputIsOneLinePerEventWithoutControlCharacters) {
    std::ostringstream out;
    // In plain mode Advance prints nothing, and End adds nothing after the last done line. The
    // done line sums the step: 4 files, 2048 bytes shown as 2.0 KiB.
    ProgressReport progress(out, false);
    RunTwoSteps(progress);
    EXPECT_EQ(out.str(),
              "第 6 步：复制文件夹 isolinux\n"
              "mcopy: a warning\n"
              "第 6 步完成：4 个文件，2.0 KiB\n"
              "第 9 步：安装引导\n"
              "第 9 步完成\n");
}

TEST(ProgressReportTest, TerminalOutputRedrawsOneBarWithBytesAndFiles) {
    std::ostringstream out;
    ProgressReport progress(out, true);
    RunTwoSteps(progress);
    const std::string text = out.str();
    // "\r\033[K" returns to the start of the line and clears it before each redraw. The first bar
    // is 24 empty dots, 0 B of 2.0 KiB and 0 of 4 files.
    EXPECT_NE(text.find("\r\033[K第 6 步 [........................] 0 B/2.0 KiB  0/4 个文件"),
              std::string::npos);
    // A note clears the bar's line and takes a line of its own; the bar is drawn again after it.
    EXPECT_NE(text.find("\r\033[Kmcopy: a warning\n"), std::string::npos);
    EXPECT_NE(text.find("[########################] 2.0 KiB/2.0 KiB  4/4 个文件\n第 6 步完成"),
              std::string::npos);
    // With zero bytes and zero files to count, step 9 draws no bar, only its start and done lines.
    EXPECT_EQ(text.find("第 9 步 ["), std::string::npos);  // nothing to count there
    EXPECT_EQ(text.back(), '\n');
}

}  // namespace
}  // namespace brinlo::linux_port
