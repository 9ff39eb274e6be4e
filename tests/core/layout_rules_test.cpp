// The layout's rules applied to what a walk tells, with no disk to ask:
// sizes and times as given, names, sizes and clashes FAT cannot hold,
// what the walk could not read, and the links it follows.
#include "core/drive_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/memory_walk.h"

namespace brinlo {
namespace {
namespace fs = std::filesystem;
using test::MemoryWalk;
using Found = std::tuple<TreeFaultKind, std::string, std::string>;

// Root of the source tree; faults name paths relative to it, while entries land on the drive under
// /els.
const fs::path kRoot = "/tree";

// The parts BuildSteps() copies.
void PutBaseTree(MemoryWalk& walk) {
    // Five files in the three required parts: isolinux, server and linux.
    walk.File(kRoot / "isolinux/isolinux.cfg", 14);
    walk.File(kRoot / "isolinux/initrd.gz", 6);
    walk.File(kRoot / "isolinux/menu.c32", 4);
    walk.File(kRoot / "server/readme.txt", 6);
    walk.File(kRoot / "linux/kernel", 7);
}

// Plans with the build's own steps, so the tests follow whatever those steps copy.
DriveLayout Plan(MemoryWalk& walk, const LayoutRules& rules = {}) {
    return PlanDriveLayout(kRoot, walk, BuildSteps(), rules);
}

// Kind, path and the other side, sorted.
std::vector<Found> Faults(const DriveLayout& layout) {
    // Sorted so the comparison does not depend on the order of the walk.
    std::vector<Found> found;
    for (const TreeFault& fault : layout.faults)
        found.emplace_back(fault.kind, fault.path, fault.other);
    std::ranges::sort(found);
    return found;
}

// Sorts expected faults the same way, so the cases can be listed in any order.
std::vector<Found> Sorted(std::vector<Found> found) {
    std::ranges::sort(found);
    return found;
}

// First entry with that drive path, or null when the plan has none.
const DriveEntry* Find(const DriveLayout& layout, std::string_view drive_path) {
    const auto at = std::ranges::find(layout.entries, drive_path, &DriveEntry::drive_path);
    return at == layout.entries.end() ? nullptr : &*at;
}

TEST(LayoutRulesTest, TakesSizesAndTimesAsTheWalkGivesThem) {
    MemoryWalk walk;
    PutBaseTree(walk);
    // Replaces the kernel's plain entry to give it a time, which must reach the layout as given.
    walk.Put(kRoot / "linux/kernel", {.kind = SourceKind::kFile,
                                      .size = 7,
                                      .modified_seconds = 1700000000,
                                      .modified_nanoseconds = 5});
    const DriveLayout layout = Plan(walk);
    EXPECT_TRUE(layout.faults.empty());
    const DriveEntry* kernel = Find(layout, "/els/linux/kernel");
    ASSERT_NE(kernel, nullptr);
    EXPECT_EQ(kernel->size, 7u);
    EXPECT_EQ(kernel->modified_seconds, 1700000000);
    EXPECT_EQ(kernel->modified_nanoseconds, 5u);
    EXPECT_EQ(layout.SourceOf(*kernel), kRoot / "linux/kernel");
    // Eight files because the three isolinux files are placed twice, and bytes likewise count them
    // twice: 2 × (14 + 6 + 4) + 6 + 7 = 61.
    EXPECT_EQ(layout.files, 8u);
    EXPECT_EQ(layout.bytes, 2 * (14u + 6 + 4) + 6 + 7);
}

TEST(LayoutRulesTest, RefusesNamesSizesAndClashesFatCannotHold) {
    MemoryWalk walk;
    PutBaseTree(walk);
    walk.File(kRoot / "server/a:b.txt", 1);
    walk.File(kRoot / "server/README.TXT", 1);
    // Exactly 4 GiB is refused while one byte less fits.
    walk.File(kRoot / "linux/big.iso", std::uint64_t{4} << 30);
    walk.File(kRoot / "linux/fits.iso", (std::uint64_t{4} << 30) - 1);
    const DriveLayout layout = Plan(walk);
    // README.TXT clashes with readme.txt, which is given as the other side; each refused file
    // gives one fault.
    EXPECT_EQ(Faults(layout),
              Sorted({{TreeFaultKind::kBadName, "server/a:b.txt", ""},
                      {TreeFaultKind::kClash, "server/README.TXT", "server/readme.txt"},
                      {TreeFaultKind::kTooLarge, "linux/big.iso", ""}}));
    // The bad-name fault carries the reason from the name check.
    const auto bad_name =
        std::ranges::find(layout.faults, TreeFaultKind::kBadName, &TreeFault::kind);
    ASSERT_NE(bad_name, layout.faults.end());
    EXPECT_EQ(bad_name->name_fault, NameFault::kForbiddenCharacter);
}

TEST(LayoutRulesTest, NamesWhatTheWalkCouldNotReadOrCopy) {
    MemoryWalk walk;
    PutBaseTree(walk);
    walk.Put(kRoot / "server/locked.txt", {.kind = SourceKind::kFile, .readable = false});
    walk.Folder(kRoot / "linux/closed");
    walk.Shut(kRoot / "linux/closed");
    walk.Put(kRoot / "server/null", {.kind = SourceKind::kOther});
    walk.Put(kRoot / "server/odd", {.kind = SourceKind::kUnreadable});
    // CON is reported only for its name, not also as neither file nor folder.
    walk.Put(kRoot / "server/CON", {.kind = SourceKind::kOther});
    // A link that leads nowhere is neither file nor folder.
    walk.Link(kRoot / "server/broken", "/nowhere");
    const DriveLayout layout = Plan(walk);
    EXPECT_EQ(Faults(layout), Sorted({{TreeFaultKind::kUnreadable, "server/locked.txt", ""},
                                      {TreeFaultKind::kUnreadable, "linux/closed", ""},
                                      {TreeFaultKind::kNotFileOrFolder, "server/null", ""},
                                      {TreeFaultKind::kUnreadable, "server/odd", ""},
                                      {TreeFaultKind::kBadName, "server/CON", ""},
                                      {TreeFaultKind::kNotFileOrFolder, "server/broken", ""}}));
}

TEST(LayoutRulesTest, NamesPartsMissingOrNotToBeAskedAbout) {
    MemoryWalk walk;
    PutBaseTree(walk);
    // A required file found as a folder counts as missing; a required part that cannot be read is
    // reported as unreadable instead.
    walk.Folder(kRoot / "isolinux/menu.c32");
    walk.Put(kRoot / "linux", {.kind = SourceKind::kUnreadable});
    MemoryWalk without_server;
    without_server.File(kRoot / "isolinux/isolinux.cfg", 1);
    EXPECT_EQ(Faults(Plan(walk)), Sorted({{TreeFaultKind::kMissingPart, "isolinux/menu.c32", ""},
                                          {TreeFaultKind::kUnreadable, "linux", ""}}));
    // A tree with only the configuration lacks every other required part, the server and linux
    // folders each reported as a whole rather than by their files.
    EXPECT_EQ(Faults(Plan(without_server)),
              Sorted({{TreeFaultKind::kMissingPart, "isolinux/initrd.gz", ""},
                      {TreeFaultKind::kMissingPart, "isolinux/menu.c32", ""},
                      {TreeFaultKind::kMissingPart, "server", ""},
                      {TreeFaultKind::kMissingPart, "linux", ""}}));
}

TEST(LayoutRulesTest, FollowsLinksButNotBackIntoTheFoldersWalked) {
    MemoryWalk walk;
    PutBaseTree(walk);
    walk.Link(kRoot / "server/kernel.link", kRoot / "linux/kernel");
    walk.Link(kRoot / "server/linux.link", kRoot / "linux");
    // linux/up leads back to the root being walked, so it is refused rather than followed.
    walk.Link(kRoot / "linux/up", kRoot);
    const DriveLayout layout = Plan(walk);
    // The same loop is refused again where linux.link reaches it, under that link's path.
    EXPECT_EQ(Faults(layout),
              Sorted({{TreeFaultKind::kNotFileOrFolder, "linux/up", ""},
                      {TreeFaultKind::kNotFileOrFolder, "server/linux.link/up", ""}}));
    const DriveEntry* file = Find(layout, "/els/server/kernel.link");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, 7u);
    // A link to a folder brings the folder's contents under the link's name.
    EXPECT_NE(Find(layout, "/els/server/linux.link/kernel"), nullptr);
}

TEST(LayoutRulesTest, RefusesLinksOutOfTheTreeWhenAsked) {
    MemoryWalk walk;
    PutBaseTree(walk);
    walk.File("/etc/hostname", 5);
    walk.Link(kRoot / "server/hostname", "/etc/hostname");
    // By default a link out of the tree is followed and takes its target's size.
    const DriveLayout followed = Plan(walk);
    EXPECT_TRUE(followed.faults.empty());
    const DriveEntry* file = Find(followed, "/els/server/hostname");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size, 5u);
    LayoutRules refusing;
    refusing.refuse_outside_links = true;
    // With refusal on, the only fault is the link, its target given as the other side.
    EXPECT_EQ(
        Faults(Plan(walk, refusing)),
        (std::vector<Found>{{TreeFaultKind::kLinkOutside, "server/hostname", "/etc/hostname"}}));
}

}  // namespace
}  // namespace brinlo
