// The room a run gets back from what the drive already holds.
#include "win32/replaced_space.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/target_fit.h"

namespace brinlo::win32 {
namespace {

// The layout lists what a run puts on the drive: the /els folder, files below it, ldlinux.sys,
// which has no source, and syslinux.cfg.
TEST(ReplacedSpaceTest, CountsTheClustersOfWhatTheRunOverwritesOrReuses) {
    DriveLayout layout;
    layout.entries = {{"/els", {}, true, 0},
                      {"/els/a", "src/a", false, 5000},
                      {"/els/b", "src/b", false, 10},
                      {"/ldlinux.sys", {}, false, 100},
                      {"/syslinux.cfg", "src/c", false, 10}};
    struct Case {
        const char* name;
        std::map<std::string, FoundEntry> drive;
        std::uint64_t clusters;
    };
    // Second case with 4096-byte clusters: root 1, /els folder 1, /els/a at 4097 bytes 2, empty
    // /els/b 0, ldlinux.sys at 8192 bytes 2, so 6 clusters; third case, a file where a folder goes
    // and a folder where a file goes count nothing, leaving the root's 1.
    const Case cases[] = {
        {"an empty drive gives back only the root", {}, 1},
        {"the previous copy: its files' clusters, whatever their size now, and the folder",
         {{"/els", {true, 0}},
          {"/els/a", {false, 4097}},
          {"/els/b", {false, 0}},
          {"/ldlinux.sys", {false, 8192}}},
         1 + 1 + 2 + 0 + 2},
        {"the other kind frees nothing",
         {{"/els", {false, 4096}}, {"/syslinux.cfg", {true, 0}}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stands for the drive: paths in the case's map are found with their entry, and every
        // other path is absent.
        const auto on_drive = [&](const std::string& path) -> std::optional<FoundEntry> {
            const auto found = c.drive.find(path);
            if (found == c.drive.end()) return std::nullopt;
            return found->second;
        };
        // Cluster size 4096; ReplacedBytes answers in bytes, so the expected cluster count is
        // scaled to match.
        EXPECT_EQ(ReplacedBytes(layout, 4096, on_drive), c.clusters * 4096);
    }
}

}  // namespace
}  // namespace brinlo::win32
