// The Windows walk of a small tree in a scratch folder: what it tells of
// files, folders and parts that are not there.
#include "win32/source_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/win32/test_support.h"

namespace brinlo::win32 {
namespace {
namespace fs = std::filesystem;
using namespace brinlo::test;

// The tree holds two files, one with a Chinese name, and an empty folder; List reports only the
// direct entries of tree, three in all.
TEST(DiskWalkTest, ListsFilesWithTheirSizesAndFolders) {
    TempDir dir;
    WriteAll(dir / "tree/a.txt", "abc");
    // A u8 path, so the name reaches Windows as Unicode and the listing must give it back as the
    // same UTF-8 text used as key below.
    WriteAll(dir / fs::path(u8"tree/中文.txt"), "12345");
    fs::create_directories(dir / "tree/inner");
    DiskWalk walk;
    std::map<std::string, SourceInfo> listed;
    EXPECT_TRUE(walk.List(
        dir / "tree", [&](const ListedEntry& entry) { listed.emplace(entry.name, entry.info); }));
    // Checked before the lookups, because operator[] on a missing name would insert a default
    // entry.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed["a.txt"].kind, SourceKind::kFile);
    EXPECT_EQ(listed["a.txt"].size, 3u);
    EXPECT_TRUE(listed["a.txt"].readable);
    EXPECT_EQ(listed["中文.txt"].size, 5u);
    EXPECT_EQ(listed["inner"].kind, SourceKind::kFolder);
    EXPECT_FALSE(listed["inner"].link);
}

TEST(DiskWalkTest, LooksAtTheStepsPartsAndWhatIsNotThere) {
    TempDir dir;
    WriteAll(dir / "file.cfg", "default\n");
    DiskWalk walk;
    const SourceInfo file = walk.Look(dir / "file.cfg");
    EXPECT_EQ(file.kind, SourceKind::kFile);
    // "default\n" is eight bytes.
    EXPECT_EQ(file.size, 8u);
    EXPECT_EQ(walk.Look(dir.path()).kind, SourceKind::kFolder);
    // A missing path is reported as kGone rather than as an error, while List on the same path
    // returns false.
    EXPECT_EQ(walk.Look(dir / "missing").kind, SourceKind::kGone);
    EXPECT_FALSE(walk.List(dir / "missing", [](const ListedEntry&) {}));
}

}  // namespace
}  // namespace brinlo::win32
