// Copies into an existing FAT volume with mtools: one mcopy per step, the
// folders made first, progress from the bytes mcopy writes.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "core/drive_layout.h"
#include "linux/child_process.h"
#include "linux/progress_report.h"

namespace brinlo::linux_port {

class MtoolsCopier {
public:
    // `tool_target` is how mtools names the volume ("/dev/fd/3@@1048576"),
    // `target_fd` the open target it is handed as descriptor 3.
    MtoolsCopier(Environment env, std::string tool_target, int target_fd, ProgressReport& progress);

    // Files into `drive_target`: a folder ("/") keeps their names, a file
    // path ("/syslinux.cfg") names the one file. The exit code.
    int CopyFiles(const std::string& drive_target, const std::vector<DriveEntry>& files);
    // The folder `drive_folder` ("/els/server/") with everything of `part`
    // below it, the folders on the way made first.
    int CopyFolder(const std::string& drive_folder, const DriveLayout& part);

private:
    int RunMcopy(const Argv& argv, const std::vector<DriveEntry>& entries);
    int MakeFolders(const std::string& drive_path);

    Environment env_;
    std::string tool_target_;
    int target_fd_;
    ProgressReport& progress_;
};

// A helper that writes nothing for this long is not waited on any more.
inline constexpr std::chrono::seconds kStallLimit{120};

// A helper's messages, line by line, for the progress output.
void NoteLines(ProgressReport& progress, std::string_view text);

}  // namespace brinlo::linux_port
