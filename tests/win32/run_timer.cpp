// Times one preparation of a drive under Wine, for the measuring script:
//
//   run_timer.exe program R:   the whole run as the program makes it, with
//                              every box answered yes at once
//   run_timer.exe bare R:      the same seven commands in one cmd, with the
//                              carried installer put on the drive first
//   run_timer.exe separate R:  the same seven command lines, each in a cmd
//                              of its own, as the program starts them
//   run_timer.exe readback R:  the read-back of every step over a prepared
//                              drive, alone
//
// Run from the tree's folder; prints the seconds taken.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/build_plan.h"
#include "core/layout_views.h"
#include "core/tree_plan.h"
#include "win32/copied_layout.h"
#include "win32/extract_resource_file.h"
#include "win32/prepare_drive.h"
#include "win32/source_walk.h"
#include "win32/step_readback.h"
#include "win32/system_commands.h"
#include "win32/windows_command_line.h"

namespace {

using namespace brinlo;

class YesPrompter final : public Prompter {
public:
    bool Confirm(std::string_view, std::string_view) override { return true; }
    void Inform(std::string_view, std::string_view) override {}
    void Warn(std::string_view, std::string_view) override {}
    void ReportError(std::string_view, std::string_view text) override {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        failed = true;
    }
    bool failed = false;
};

bool Bare(const win32::DriveDesignation& drive, bool separate) {
    if (!win32::ExtractResourceFile("exefile", "syslinux", win32::InstallerPath(drive))) {
        return false;
    }
    if (separate) {
        bool ok = true;
        for (const Step& step : BuildSteps()) {
            ok = win32::RunSystemCommand(win32::WindowsCommandLine(step, drive), true) == 0 && ok;
        }
        ::DeleteFileA(win32::InstallerPath(drive).c_str());
        return ok;
    }
    std::string joined;
    for (const Step& step : BuildSteps()) {
        std::string line = win32::WindowsCommandLine(step, drive);
        line.erase(0, std::strlen("cmd /c "));
        joined += (joined.empty() ? "" : " & ") + line;
    }
    const int code = win32::RunSystemCommand("cmd /c " + joined, true);
    ::DeleteFileA(win32::InstallerPath(drive).c_str());
    return code == 0;
}

bool ReadBack(const win32::DriveDesignation& drive) {
    char folder[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, folder);
    win32::DiskWalk walk;
    const auto plan =
        PlanTree(folder, walk, LayoutRules{{}, false, 0, drive.text(), false, {}}, "");
    if (!plan) return false;
    const DriveLayout layout = win32::AsCopied(plan->layout);
    bool clean = true;
    for (const Step& step : BuildSteps()) {
        if (step.kind == StepKind::kInstallLoader) continue;
        clean = win32::ReadBackStep(drive, StepLayout(layout, step)).clean() && clean;
    }
    return clean;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const auto drive = win32::DriveDesignation::Parse(argv[2]);
    if (!drive) return 2;
    const std::string mode = argv[1];
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (mode == "program") {
        YesPrompter prompter;
        ok = win32::PrepareDrive(argv[2], prompter) == Outcome::kSucceeded && !prompter.failed;
    } else if (mode == "bare") {
        ok = Bare(*drive, false);
    } else if (mode == "separate") {
        ok = Bare(*drive, true);
    } else if (mode == "readback") {
        ok = ReadBack(*drive);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return ok ? 0 : 1;
}
