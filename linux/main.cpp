// brinlo-usb: prepares a FAT partition or a disk image as a Brinlo boot
// drive from the command line.
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "core/build_sequence.h"
#include "core/text_format.h"
#include "linux/linux_executor.h"
#include "linux/linux_texts.h"
#include "linux/options.h"
#include "linux/progress_report.h"
#include "linux/terminal_prompter.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

}  // namespace

// Exits with 0 on success, 2 on a usage error and 1 on any other outcome of the build sequence.
int main(int argc, char** argv) {
    using namespace brinlo::linux_port;
    // argv[0] is the program's own name and is not an option.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParsedOptions parsed = ParseOptions(args);
    if (!parsed.options) {
        std::cerr << brinlo::FormatText(texts::kUsageError, {{"problem", parsed.error}}) << '\n';
        return kExitUsage;
    }
    const Options& options = *parsed.options;
    if (options.help) {
        std::cout << texts::kHelp;
        return 0;
    }

    // Live progress lines need a terminal; isatty returns 1 only when stderr is one.
    ProgressReport progress(std::cerr, ::isatty(STDERR_FILENO) == 1);
    ExecutorSettings settings;
    settings.source = options.source;
    settings.target = options.target;
    settings.create_image_bytes = options.create_image_bytes;
    settings.mbr = options.mbr;
    LinuxExecutor executor(std::move(settings), progress);
    // With --yes the prompter need not ask; the summary is built only when it is asked for, after
    // Check() has run.
    TerminalPrompter prompter(std::cin, std::cout, std::cerr, options.yes,
                              [&executor] { return executor.Summary(); });
    // RunBuildSequence drives the executor's steps and asks the prompter for confirmation before
    // writing.
    const auto outcome = brinlo::RunBuildSequence(executor, prompter);
    return outcome == brinlo::Outcome::kSucceeded ? 0 : kExitFailed;
}
