// Progress of the steps: a bar redrawn in place on a terminal, and plain
// lines, one per step start and end, for logs and pipes.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace brinlo::linux_port {

class ProgressReport {
public:
    ProgressReport(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

    // `added_files`: of the files, those the tool adds beside the tree's
    // (the loader's modules, /EFI/BOOT), which the step line names apart.
    void StepStarted(int step, std::string_view what, std::uint64_t total_bytes,
                     std::uint64_t total_files, std::uint64_t added_files = 0);
    void Advance(std::uint64_t bytes_done, std::uint64_t files_done);
    void StepDone();
    // A line of its own, e.g. a helper's message, shown printable; on a
    // terminal the bar is drawn again below it.
    void Note(std::string_view line);
    // Closes the bar's line, e.g. before an error message follows.
    void End();

private:
    void Draw();
    std::string ProgressLine() const;

    std::ostream& out_;
    bool terminal_;
    bool bar_shown_ = false;
    int step_ = 0;
    std::uint64_t total_bytes_ = 0;
    std::uint64_t total_files_ = 0;
    std::uint64_t added_files_ = 0;
    std::uint64_t bytes_done_ = 0;
    std::uint64_t files_done_ = 0;
    bool counting_ = false;  // the step has bytes and files to show
    std::chrono::steady_clock::time_point last_draw_{};
};

// A helper's messages, line by line, for the progress output.
void NoteLines(ProgressReport& progress, std::string_view text);

}  // namespace brinlo::linux_port
