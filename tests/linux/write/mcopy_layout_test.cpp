// The layout of a folder step against what the real mcopy takes of a
// volume.
#include <gtest/gtest.h>

#include "core/drive_layout.h"
#include "core/fault_messages.h"
#include "core/target_fit.h"
#include "core/layout_views.h"
#include "linux/helpers/child_environment.h"
#include "linux/write/source_walk.h"
#include "tests/fat/image_files.h"
#include "tests/linux/test_support.h"

namespace brinlo::linux_port {
namespace {

namespace fs = std::filesystem;
using test::RunTool;
using test::TempDir;
using test::WriteAll;

// Enough files in enough folders that directory order is not creation order.
void MakeTree(const fs::path& root) {
    for (int d = 0; d < 6; ++d) {
        const fs::path folder = root / ("folder-" + std::to_string(d)) / "inner";
        for (int f = 0; f < 25; ++f) {
            WriteAll(folder / ("file-" + std::to_string(f * 7 % 25) + ".dat"),
                     std::string(static_cast<std::size_t>(f * 1000 + d), 'x'));
        }
        WriteAll(root / ("folder-" + std::to_string(d)) / "长文件名说明文档.txt", "中文");
    }
    WriteAll(root / "top.txt", "top");
    fs::create_directories(root / "empty");
}

// The tree as one folder step copies it into /copy/.
DriveLayout CopyLayout(const fs::path& root) {
    const std::vector<Step> steps{
        {1, StepKind::kCopyFolder, StepRole::kServerFolder, "tree", "/copy/"}};
    DiskWalk walk;
    return PlanDriveLayout(root, walk, steps, {});
}

// What mcopy -s is given: the folder's own entries, in the layout's order.
std::vector<std::string> TopLevel(const DriveLayout& layout) {
    std::vector<std::string> sources;
    for (const DriveEntry& entry : layout.entries) {
        if (entry.drive_path.rfind('/') == std::string("/copy").size()) {
            sources.push_back(layout.SourceOf(entry).string());
        }
    }
    return sources;
}

TEST(McopyLayoutTest, ClustersNeededCoverWhatMcopyTakesWithoutWastingMuch) {
    TempDir dir;
    MakeTree(dir / "tree");
    const DriveLayout layout = CopyLayout(dir.path());
    const std::pair<std::string, std::string> formats[] = {{"32", "1"}, {"32", "8"}, {"16", "64"}};
    for (const auto& [fat, cluster_sectors] : formats) {
        const fs::path image = dir / "fat.img";
        test::MakeFatImage(image, 300 * 1024 * 1024, {"-F", fat, "-s", cluster_sectors});
        const std::uint32_t cluster = static_cast<std::uint32_t>(std::stoul(cluster_sectors)) * 512;
        const auto before = test::OpenImage(image.string())->FreeBytes().value();
        RunTool({"mmd", "-i", image.string(), "::/copy"});
        linux_port::Argv mcopy{"mcopy", "-s", "-Q", "-D", "o", "-i", image.string()};
        for (const std::string& source : TopLevel(layout)) mcopy.push_back(source);
        mcopy.emplace_back("::/copy/");
        RunTool(mcopy);
        const std::uint64_t used = before - test::OpenImage(image.string())->FreeBytes().value();
        const std::uint64_t estimate = ClustersNeeded(layout, cluster) * cluster;
        EXPECT_GE(estimate, used) << "cluster " << cluster;
        // The root's own cluster is counted though the fresh volume has it.
        EXPECT_LE(estimate, used + used / 4 + cluster) << "cluster " << cluster;
    }
}

}  // namespace
}  // namespace brinlo::linux_port
