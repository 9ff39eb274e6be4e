#include "linux/mtools_copier.h"

#include <algorithm>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"
#include "linux/mtools_commands.h"

namespace brinlo::linux_port {
namespace {

std::string ParentOf(const std::string& drive_path) {
    const std::size_t slash = drive_path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : drive_path.substr(0, slash);
}

std::string FolderOf(std::string target) {
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    return target;
}

}  // namespace

void NoteLines(ProgressReport& progress, std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) progress.Note(text.substr(start, end - start));
        start = end + 1;
    }
}

MtoolsCopier::MtoolsCopier(Environment env, std::string tool_target, int target_fd,
                           ProgressReport& progress)
    : env_(std::move(env)),
      tool_target_(std::move(tool_target)),
      target_fd_(target_fd),
      progress_(progress) {}

int MtoolsCopier::CopyFiles(const std::string& drive_target, const std::vector<DriveEntry>& files) {
    std::vector<std::string> sources;
    for (const DriveEntry& file : files) sources.push_back(file.source.string());
    return RunMcopy(McopyArgs(tool_target_, sources, drive_target, false), files);
}

int MtoolsCopier::CopyFolder(const std::string& drive_folder, const DriveLayout& part) {
    if (const int code = MakeFolders(drive_folder); code != 0) return code;
    // One mcopy for the whole folder: a process per file would cost more
    // than the copying itself on trees of many small files.
    // The layout spells the step's paths from its target, as it is here.
    const std::string folder = FolderOf(drive_folder);
    std::vector<std::string> sources;
    std::vector<DriveEntry> inside;
    for (const DriveEntry& entry : part.entries) {
        const std::string& path = entry.drive_path;
        if (path.size() <= folder.size() + 1 || !path.starts_with(folder + "/")) continue;
        inside.push_back(entry);
        if (ParentOf(path) == folder) sources.push_back(entry.source.string());
    }
    if (sources.empty()) return 0;
    return RunMcopy(McopyArgs(tool_target_, sources, drive_folder, true), inside);
}

// Progress comes from the bytes mcopy has written, not from a line per
// file; the files done follow from the copy order.
int MtoolsCopier::RunMcopy(const Argv& argv, const std::vector<DriveEntry>& entries) {
    std::vector<std::uint64_t> ends;
    std::uint64_t total = 0;
    for (const DriveEntry& entry : entries) {
        if (!entry.folder) ends.push_back(total += entry.size);
    }
    const WatchedOutput copied =
        RunChildWatched(argv, env_, target_fd_, kStallLimit, [&](std::uint64_t written) {
            const std::uint64_t bytes = std::min(written, total);
            const auto files = std::upper_bound(ends.begin(), ends.end(), bytes) - ends.begin();
            progress_.Advance(bytes, static_cast<std::uint64_t>(files));
        });
    NoteLines(progress_, copied.text);
    if (copied.stalled) {
        progress_.Note(FormatText(
            Tr(texts::kStalled),
            {{"program", argv.front()}, {"seconds", std::to_string(kStallLimit.count())}}));
    }
    return copied.exit_code;
}

int MtoolsCopier::MakeFolders(const std::string& drive_path) {
    for (const std::string& folder : FolderChain(drive_path)) {
        // A folder left by an earlier run is kept and copied into.
        if (RunChildCaptured(MdirArgs(tool_target_, folder), env_, target_fd_).exit_code == 0) {
            continue;
        }
        const ChildOutput made = RunChildCaptured(MmdArgs(tool_target_, folder), env_, target_fd_);
        if (made.exit_code != 0) {
            NoteLines(progress_, made.text);
            return made.exit_code;
        }
    }
    return 0;
}

}  // namespace brinlo::linux_port
