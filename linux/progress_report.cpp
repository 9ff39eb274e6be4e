/*
 * Reports the progress of each step to a stream. Plain start and done lines are always written. On
 * a terminal, a bar line is also redrawn in place with a carriage return and an erase-line escape.
 * StepStarted resets the counters, Advance updates them and redraws at most every 100 ms, and
 * StepDone draws a full bar and writes the summary. bar_shown_ records that the cursor sits after
 * a drawn bar, so Note and End can keep other output off the bar's line.
 */
#include "linux/progress_report.h"

#include <algorithm>

#include "core/byte_units.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"

namespace brinlo::linux_port {
namespace {

constexpr std::size_t kBarWidth = 24;
// Redrawing more often than this only costs time; the eye cannot follow.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

void ProgressReport::StepStarted(int step, std::string_view what, std::uint64_t total_bytes,
                                 std::uint64_t total_files, std::uint64_t added_files) {
    // Closes any bar left from the previous step, so the start line begins on a line of its own.
    End();
    step_ = step;
    total_bytes_ = total_bytes;
    total_files_ = total_files;
    added_files_ = added_files;
    bytes_done_ = 0;
    files_done_ = 0;
    // A step without files shows no bar and ends with the kLoaderDone text instead of the counts.
    counting_ = total_files > 0;
    out_ << FormatText(Tr(texts::kStepStarted), {{"step", std::to_string(step)}, {"what", what}})
         << '\n';
    if (terminal_ && counting_) Draw();
    out_.flush();
}

void ProgressReport::Advance(std::uint64_t bytes_done, std::uint64_t files_done) {
    // Values are clamped to the totals, so an overshoot never draws past a full bar.
    bytes_done_ = std::min(bytes_done, total_bytes_);
    files_done_ = std::min(files_done, total_files_);
    // The counters are stored even when no redraw follows, so the next drawing shows the latest
    // values.
    if (!terminal_ || !counting_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_draw_ < kRedrawInterval) return;
    Draw();
}

void ProgressReport::StepDone() {
    // The counters are forced to their totals, so the final bar is full even when Advance lagged
    // behind.
    bytes_done_ = total_bytes_;
    files_done_ = total_files_;
    if (terminal_ && counting_) Draw();
    End();
    const std::string step = std::to_string(step_);
    if (counting_) {
        out_ << FormatText(Tr(added_files_ > 0 ? texts::kStepDoneWithAdded : texts::kStepDone),
                           {{"step", step},
                            {"files", std::to_string(total_files_)},
                            {"added", std::to_string(added_files_)},
                            {"bytes", FormatBytes(total_bytes_)}});
    } else {
        out_ << FormatText(Tr(texts::kLoaderDone), {{"step", step}});
    }
    out_ << '\n';
    out_.flush();
}

void ProgressReport::Note(std::string_view line) {
    // The bar's line is erased so that the note takes its place, and the bar is drawn again on the
    // next line.
    if (bar_shown_) out_ << "\r\033[K";
    out_ << PrintablePath(line) << '\n';
    if (bar_shown_) Draw();
    out_.flush();
}

void ProgressReport::End() {
    if (bar_shown_) {
        // The newline leaves the bar's last state on screen and moves the output that follows
        // below it.
        out_ << '\n';
        out_.flush();
        bar_shown_ = false;
    }
}

void ProgressReport::Draw() {
    out_ << "\r\033[K" << ProgressLine();
    out_.flush();
    bar_shown_ = true;
    last_draw_ = std::chrono::steady_clock::now();
}

std::string ProgressReport::ProgressLine() const {
    const std::size_t filled =
        total_bytes_ == 0 ? kBarWidth
                          : static_cast<std::size_t>(static_cast<double>(bytes_done_) /
                                                     static_cast<double>(total_bytes_) * kBarWidth);
    std::string bar(filled, '#');
    bar.resize(kBarWidth, '.');
    return FormatText(Tr(texts::kProgressLine), {{"step", std::to_string(step_)},
                                                 {"bar", bar},
                                                 {"bytes_done", FormatBytes(bytes_done_)},
                                                 {"bytes_total", FormatBytes(total_bytes_)},
                                                 {"files_done", std::to_string(files_done_)},
                                                 {"files_total", std::to_string(total_files_)}});
}

void NoteLines(ProgressReport& progress, std::string_view text) {
    std::size_t start = 0;
    // Empty lines, from doubled or trailing newlines, are skipped. Text without a final newline
    // still gives its last line: "a\n\nb" notes "a", then "b".
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) progress.Note(text.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace brinlo::linux_port
