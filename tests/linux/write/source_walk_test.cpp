// The walk, which lists folders on helper threads ahead of itself, against
// a plain one that lists each folder only when asked: the layouts planned
// from both must be the same entry for entry, in the same order, with the
// same faults.
#include "linux/write/source_walk.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/build_plan.h"
#include "core/drive_layout.h"
#include "tests/support/scratch_files.h"

namespace brinlo::linux_port {
namespace {
namespace fs = std::filesystem;
using test::TempDir;
using test::WriteAll;

// One folder at a time, each entry asked about by its whole path, on the
// calling thread: the walk as it would be without helpers.
class PlainWalk final : public SourceWalk {
public:
    SourceInfo Look(const fs::path& path) override {
        struct stat st {};
        const bool link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        return Stat(path, link);
    }

    bool List(const fs::path& folder, const Visit& visit) override {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) return false;
        while (const dirent* found = ::readdir(dir)) {
            const std::string name = found->d_name;
            if (name == "." || name == "..") continue;
            const fs::path path = folder / name;
            struct stat st {};
            ::lstat(path.c_str(), &st);
            SourceInfo info{.kind = SourceKind::kFolder};
            if (!S_ISDIR(st.st_mode)) info = Stat(path, S_ISLNK(st.st_mode));
            visit({std::string_view(path.native()).substr(path.native().size() - name.size()), path,
                   info});
        }
        ::closedir(dir);
        return true;
    }

    std::optional<fs::path> Resolve(const fs::path& path) override {
        std::error_code error;
        fs::path target = fs::canonical(path, error);
        if (error) return std::nullopt;
        return target;
    }

private:
    static SourceInfo Stat(const fs::path& path, bool link) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            return {.kind = KindOfFailure(std::error_code(errno, std::generic_category())),
                    .link = link};
        }
        const SourceKind kind = S_ISREG(st.st_mode)   ? SourceKind::kFile
                                : S_ISDIR(st.st_mode) ? SourceKind::kFolder
                                                      : SourceKind::kOther;
        return {.kind = kind,
                .link = link,
                .size = static_cast<std::uint64_t>(st.st_size),
                .modified_seconds = st.st_mtim.tv_sec,
                .modified_nanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec),
                .readable = kind != SourceKind::kFile || ::access(path.c_str(), R_OK) == 0,
                .device = static_cast<std::uint64_t>(st.st_dev),
                .inode = static_cast<std::uint64_t>(st.st_ino)};
    }
};

// Everything a layout says, one line an entry or fault, in its order.
std::vector<std::string> Lines(const DriveLayout& layout) {
    std::vector<std::string> lines;
    for (const DriveEntry& entry : layout.entries) {
        lines.push_back(std::string(entry.drive_path) + (entry.folder ? "/ " : " ") +
                        std::string(entry.source_tail) + " " + std::to_string(entry.size) + " " +
                        std::to_string(entry.modified_seconds) + "." +
                        std::to_string(entry.modified_nanoseconds) + " " +
                        std::to_string(entry.identity.inode) +
                        (entry.identity.link ? " link" : ""));
    }
    for (const TreeFault& fault : layout.faults) {
        lines.push_back("fault " + std::to_string(static_cast<int>(fault.kind)) + " " + fault.path +
                        " | " + fault.other);
    }
    lines.push_back("links " + std::to_string(layout.links_followed));
    return lines;
}

void BaseTree(const fs::path& root) {
    WriteAll(root / "isolinux/isolinux.cfg", "default linux\n");
    WriteAll(root / "isolinux/menu.c32", "menu");
    WriteAll(root / "server/readme.txt", "server");
    WriteAll(root / "linux/kernel", "kernel!");
}

struct WalkCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool refuse_outside_links = false;
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

// Folders enough that the helpers run ahead of the walk and leave it some.
void WideAndDeep(const fs::path& root) {
    for (int a = 0; a < 12; ++a) {
        for (int b = 0; b < 6; ++b) {
            const fs::path folder = root / "server" / ("part-" + std::to_string(a)) /
                                    ("section-" + std::to_string(b)) / "page";
            for (std::size_t f = 0; f < 5; ++f) {
                WriteAll(folder / ("note-" + std::to_string(f) + ".html"), std::string(f, 'x'));
            }
        }
    }
}

const std::vector<WalkCase> kWalkCases{
    {"a wide and deep tree", WideAndDeep},
    {"links to a folder and a file, one leading back, one nowhere",
     [](const fs::path& root) {
         WideAndDeep(root);
         fs::create_directory_symlink(root / "server/part-1", root / "linux/part-link");
         fs::create_symlink(root / "server/readme.txt", root / "linux/readme-link");
         fs::create_directory_symlink(root / "server", root / "server/part-2/back");
         fs::create_symlink(root / "nowhere", root / "server/part-3/dangling");
     }},
    {"a link out of the tree, refused",
     [](const fs::path& root) {
         WideAndDeep(root);
         fs::create_directory_symlink("/usr/share", root / "server/part-4/outside");
     },
     true},
    {"names FAT takes as the same, and names it cannot hold",
     [](const fs::path& root) {
         WideAndDeep(root);
         WriteAll(root / "server/part-5/section-1/page/NOTE-1.HTML", "y");
         WriteAll(root / "server/part-6/Section-2/page/a.txt", "z");
         WriteAll(root / "server/part-7/a:b.txt", "x");
     }},
    {"a pipe where a file should be",
     [](const fs::path& root) {
         WideAndDeep(root);
         const fs::path pipe = root / "server/part-8/section-0/pipe";
         ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
     }},
};

class WalkAheadTest : public testing::TestWithParam<WalkCase> {};

TEST_P(WalkAheadTest, PlansWhatAPlainWalkPlans) {
    const WalkCase& c = GetParam();
    TempDir dir;
    BaseTree(dir.path());
    c.make(dir.path());
    LayoutRules rules{{{"/ldlinux.sys", 65536}}, true, 0, "", c.refuse_outside_links, {}};
    PlainWalk plain;
    const std::vector<std::string> expected =
        Lines(PlanDriveLayout(dir.path(), plain, BuildSteps(), rules));
    // Again and again: the helpers' timing differs from run to run.
    for (int run = 0; run < 20; ++run) {
        DiskWalk walk;
        EXPECT_EQ(Lines(PlanDriveLayout(dir.path(), walk, BuildSteps(), rules)), expected)
            << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, WalkAheadTest, testing::ValuesIn(kWalkCases));

}  // namespace
}  // namespace brinlo::linux_port
