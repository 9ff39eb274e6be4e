/*
 * Writes to several targets at once, with one TargetRun per typed name holding its naming,
 * progress stream, executor and outcome. The first executor plans the source, and that plan is
 * handed to every other executor. The checks run in parallel threads. Refusals, summaries and
 * warnings build the preface shown with the single confirmation. Accepted targets are then written
 * each in its own thread, through a CheckedExecutor that skips the checks already done. Reports
 * are held back per target and printed after the progress screen closes, followed by a table with
 * one row per target.
 */
#include "linux/cli/batch_run.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "core/byte_units.h"
#include "core/fault_messages.h"
#include "core/text_format.h"
#include "core/texts.h"
#include "core/translation.h"
#include "linux/cli/batch_screen.h"
#include "linux/cli/target_naming.h"
#include "linux/cli/terminal_prompter.h"
#include "linux/device/disk_inventory.h"
#include "linux/helpers/interrupts.h"
#include "linux/linux_executor.h"
#include "linux/linux_texts.h"
#include "linux/progress_report.h"
#include "linux/shared_storage.h"
#include "linux/write/fresh_plans.h"
#include "linux/write/source_feed.h"

namespace brinlo::linux_port {
namespace {

// The executor as checked already: the sequence in each thread runs from
// the confirmation on, which the one question of the run has answered.
class CheckedExecutor final : public StepExecutor {
public:
    explicit CheckedExecutor(LinuxExecutor& inner) : inner_(inner) {}
    // Check and Warnings return empty results because RunSeveral has already called the inner
    // executor's Check and shown its warnings before the one confirmation; every other call passes
    // straight through.
    std::expected<void, std::string> Check() override { return {}; }
    std::vector<std::string> Warnings() const override { return {}; }
    std::expected<void, std::string> Prepare() override { return inner_.Prepare(); }
    StepResult Run(const Step& step) override { return inner_.Run(step); }
    std::expected<std::string, std::string> Conclude() override { return inner_.Conclude(); }
    void Finish() override { inner_.Finish(); }
    std::string SourceName(const Step& step) const override { return inner_.SourceName(step); }
    std::string TargetName(const Step& step) const override { return inner_.TargetName(step); }

private:
    LinuxExecutor& inner_;
};

// Keeps what a target's run reports for the end, where it is told target
// by target instead of between the other targets' progress.
class KeptReports final : public Prompter {
public:
    // Every question is answered yes because the confirmation has already been given; Inform is
    // dropped, while warnings and errors are kept for the report printed after the progress
    // screen.
    bool Confirm(std::string_view, std::string_view) override { return true; }
    void Inform(std::string_view, std::string_view) override {}
    void Warn(std::string_view, std::string_view text) override { Keep(text); }
    void ReportError(std::string_view, std::string_view text) override { Keep(text); }
    const std::string& text() const { return text_; }

private:
    // Kept texts are joined by newlines, each in the form TerminalLines gives it.
    void Keep(std::string_view text) {
        if (!text_.empty()) text_ += '\n';
        text_ += TerminalLines(text);
    }
    std::string text_;
};

// One target's state, kept in typed order; runs is filled once and never resized afterwards, so
// the references the threads hold into it stay valid.
struct TargetRun {
    explicit TargetRun(const std::string& name)
        : typed(name), naming(name), shown(PrintablePath(naming.shown())) {}
    std::string typed;
    TargetNaming naming;
    std::string shown;  // naming.shown() as the terminal may print it
    std::unique_ptr<ProgressReport> progress;
    std::unique_ptr<LinuxExecutor> executor;
    std::string refusal;  // why it is left out; empty when it is written
    // Stays kRefused unless the target is declined or its write sequence sets it, so a target left
    // out is reported as refused.
    Outcome outcome = Outcome::kRefused;
    std::string report;  // what its run said went wrong
};

// The name udev keeps for the device a target is on, for the table: the
// typed one where it is such a name already.
std::string StableName(const std::string& typed, const std::vector<ListedDisk>& disks) {
    // A name already under /dev/disk/ is kept as typed; any other name is resolved through its
    // links and matched against each listed disk and partition. If canonical fails, real is empty,
    // nothing matches, and the table shows a dash.
    if (typed.starts_with("/dev/disk/")) return typed;
    std::error_code ec;
    const std::string real = std::filesystem::canonical(typed, ec);
    for (const ListedDisk& disk : disks) {
        if (disk.device == real) return disk.stable_name;
        for (const ListedPartition& partition : disk.partitions) {
            if (partition.device == real) return partition.stable_name;
        }
    }
    return {};
}

// Refused and declined targets both read as left out; a failure reads as stopped when StopAsked
// reports a stop request, and as failed otherwise.
std::string ResultWord(const TargetRun& run) {
    switch (run.outcome) {
        case Outcome::kSucceeded:
            return std::string(Tr(texts::kResultReady));
        case Outcome::kRefused:
        case Outcome::kDeclined:
            return std::string(Tr(texts::kResultLeftOut));
        case Outcome::kFailed:
            break;
    }
    return std::string(Tr(StopAsked() ? texts::kResultStopped : texts::kResultFailed));
}

}  // namespace

std::vector<Outcome> RunSeveral(const Options& options, const ExecutorSettings& settings,
                                std::string_view confirmation) {
    std::vector<TargetRun> runs;
    for (const std::string& typed : options.targets) {
        runs.emplace_back(typed);
    }
    // The refusals are read one per target, by index in typed order; a non-empty entry becomes
    // that target's refusal, so its check is skipped below.
    const std::vector<std::string> shared =
        SharedStorageRefusals(options.targets, settings.system, settings.mbr);
    for (std::size_t i = 0; i < runs.size(); ++i) runs[i].refusal = shared[i];

    std::vector<std::string> names;
    for (const TargetRun& run : runs) names.push_back(run.shown);
    // The in-place screen is used only when stderr is a terminal; otherwise each progress line is
    // written whole.
    const bool terminal_out = ::isatty(STDERR_FILENO) == 1;
    BatchScreen screen(std::cerr, terminal_out, names);
    std::string preface;
    // The prompter reads the preface through this lambda when it asks, so the summaries and the
    // left-out list appended below appear with the confirmation.
    TerminalPrompter terminal(std::cin, std::cout, std::cerr, options.yes,
                              [&preface] { return preface; });
    const auto outcomes = [&runs] {
        std::vector<Outcome> all;
        for (const TargetRun& run : runs) all.push_back(run.outcome);
        return all;
    };

    // The source once, for all; a source refused is every target's refusal.
    std::shared_ptr<const SourcePlan> plan;
    // And each size of new volume once, for the targets of that size.
    const auto fresh_plans = std::make_shared<FreshPlans>();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        TargetRun& run = runs[i];
        ExecutorSettings own = settings;
        own.target = run.typed;
        run.progress = std::make_unique<ProgressReport>(screen.Stream(i), terminal_out);
        run.executor = std::make_unique<LinuxExecutor>(std::move(own), *run.progress);
        // Only the first executor plans. A refused plan ends the whole run with every target still
        // kRefused; each later executor takes the same shared plan.
        if (!plan) {
            if (auto planned = run.executor->Plan(); !planned) {
                terminal.ReportError(Tr(brinlo::texts::kErrorCaption), planned.error());
                return outcomes();
            }
            plan = run.executor->plan();
        }
        run.executor->UsePlan(plan);
        run.executor->SharePlans(fresh_plans);
    }
    // Each target's checks side by side: they share nothing but the plan,
    // and a new volume's layout is worked out in each.
    {
        // The jthreads join as this block ends, so every check has finished before the refusals
        // are read below; each thread writes only its own run.
        std::vector<std::jthread> checks;
        for (TargetRun& run : runs) {
            if (!run.refusal.empty()) continue;
            checks.emplace_back([&run] {
                if (auto checked = run.executor->Check(); !checked)
                    run.refusal = run.naming(checked.error());
            });
        }
    }

    std::string left_out;
    bool any = false;
    for (TargetRun& run : runs) {
        if (!run.refusal.empty()) {
            // Let go at once: a storage left out is not held by this run.
            run.executor.reset();
            left_out += '\n' + FormatText(Tr(texts::kLeftOut),
                                          {{"target", run.shown}, {"reason", run.refusal}});
            continue;
        }
        any = true;
        // Each target that will be written adds its summary to the preface, and its warnings are
        // shown now, prefixed with its name, before the confirmation.
        preface += run.naming(run.executor->TargetSummary()) + '\n';
        for (const std::string& warning : run.executor->Warnings()) {
            terminal.Warn(Tr(brinlo::texts::kWarningCaption),
                          run.shown + ": " + run.naming(warning));
        }
    }
    if (!left_out.empty())
        preface += '\n' + std::string(Tr(texts::kLeftOutHeader)) + left_out + '\n';
    if (!any) {
        std::cerr << TerminalLines(preface) << Tr(texts::kNoTargetLeft) << '\n';
        return outcomes();
    }
    // The source summary comes from the first target still to be written; any is true here, so the
    // loop always returns before the fallback.
    const LinuxExecutor& first = [&runs]() -> const LinuxExecutor& {
        for (const TargetRun& run : runs) {
            if (run.executor) return *run.executor;
        }
        return *runs.front().executor;
    }();
    preface += first.SourceSummary();
    // Declining marks only the targets that were to be written; those left out keep kRefused.
    if (!terminal.Confirm(Tr(brinlo::texts::kConfirmCaption), Tr(confirmation))) {
        for (TargetRun& run : runs) {
            if (run.executor) run.outcome = Outcome::kDeclined;
        }
        return outcomes();
    }

    {
        // Each source file read once for all the targets written.
        const auto writing = static_cast<std::size_t>(
            std::count_if(runs.begin(), runs.end(),
                          [](const TargetRun& run) { return run.executor != nullptr; }));
        // A shared SourceFeed exists only when two or more targets are written, so each source
        // file is read once for all of them; with a single target both seats carry a null feed.
        const auto reads = writing > 1 ? std::make_shared<SourceFeed>(writing) : nullptr;
        // And once more for all the comparisons of --verify.
        const auto compares =
            writing > 1 && settings.verify ? std::make_shared<SourceFeed>(writing) : nullptr;
        std::vector<std::jthread> threads;
        for (TargetRun& run : runs) {
            if (!run.executor) continue;
            // Each seat's number is the thread's index among the written targets, taken before
            // that thread is added.
            const FeedSeat seat{reads, threads.size()};
            const FeedSeat compare{compares, threads.size()};
            run.executor->ShareReads(seat, compare);
            threads.emplace_back([&run, seat, compare] {
                // However the run ends, the others no longer wait for it.
                const HeldSeat held(seat);
                const HeldSeat held_compare(compare);
                CheckedExecutor checked(*run.executor);
                KeptReports kept;
                // run.outcome and run.report are written only by this thread and read after the
                // block's jthreads have joined.
                run.outcome = RunBuildSequence(checked, kept, "", [&run](const Step& step) {
                    return run.executor->ShownNumber(step);
                });
                run.report = run.naming(kept.text());
            });
        }
    }
    // The writing threads have all joined by now, so each target's final line is drawn before the
    // reports and the table go below it.
    screen.Close();

    // Reports come only from targets that ran, each printed under the target's name.
    for (const TargetRun& run : runs) {
        if (run.executor && !run.report.empty()) {
            terminal.ReportError(Tr(brinlo::texts::kErrorCaption), run.shown + ":\n" + run.report);
        }
    }
    // The disk inventory is read only when some target was typed as a /dev/ path; otherwise
    // StableName gets an empty list.
    const bool any_device = std::any_of(runs.begin(), runs.end(), [](const TargetRun& run) {
        return run.typed.starts_with("/dev/");
    });
    const std::vector<ListedDisk> disks =
        any_device ? ReadDiskInventory(settings.system) : std::vector<ListedDisk>{};
    std::cout << Tr(texts::kTableHeader) << '\n';
    for (const TargetRun& run : runs) {
        std::string written;
        // A success counts the whole layout of the shared plan, and a failure shows what the
        // executor's State reports; anything else, including a target that never ran, wrote
        // nothing.
        if (run.outcome == Outcome::kSucceeded) {
            written =
                FormatText(Tr(texts::kWrittenAll), {{"files", std::to_string(plan->layout.files)},
                                                    {"bytes", FormatBytes(plan->layout.bytes)}});
        } else if (run.executor && run.outcome == Outcome::kFailed) {
            written = run.naming(TerminalLines(run.executor->State()));
        } else {
            written = Tr(texts::kWrittenNothing);
        }
        const std::string stable = StableName(run.typed, disks);
        std::cout << FormatText(Tr(texts::kTableRow),
                                {{"target", PrintablePath(run.typed)},
                                 {"stable", stable.empty() ? "-" : PrintablePath(stable)},
                                 {"result", ResultWord(run)},
                                 {"written", written}})
                  << '\n';
    }
    // The firmware note is printed once, from the first written target's executor, when at least
    // one target succeeded.
    if (std::any_of(runs.begin(), runs.end(),
                    [](const TargetRun& run) { return run.outcome == Outcome::kSucceeded; })) {
        std::cout << first.Firmwares() << '\n';
    }
    return outcomes();
}

}  // namespace brinlo::linux_port
