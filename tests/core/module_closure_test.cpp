// The libraries a module brings along, met as the module loader meets
// them, from modules held in memory by name.
#include "core/module_closure.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/elf_image.h"

namespace brinlo {
namespace {

using test::MakeCom32Module;
using test::MakeElfModule;

// Cuts the last four bytes off a module image, so FollowLibraries gets a file that ends short. The
// input needs at least four bytes.
std::string Truncated(std::string bytes) {
    bytes.resize(bytes.size() - 4);
    return bytes;
}

// One scenario. modules is the drive the fetcher reads, mapping a name to file bytes. direct lists
// what the first module asks for. libraries is every name fetched, in order, found or not. missing
// holds the names with no file, and unreadable names the first file that could not be read.
struct ClosureCase {
    std::string name{};
    std::map<std::string, std::string> modules{};
    std::vector<std::string> direct{};
    std::vector<std::string> libraries{};
    std::vector<std::string> missing{};
    std::string unreadable{};  // empty: every library read
};

// Lets gtest print a failing case by its name instead of dumping module bytes.
void PrintTo(const ClosureCase& c, std::ostream* os) { *os << c.name; }

class FollowLibrariesTest : public testing::TestWithParam<ClosureCase> {};

TEST_P(FollowLibrariesTest, MeetsLibrariesAsTheLoaderDoes) {
    const ClosureCase& c = GetParam();
    std::vector<std::string> asked;
    // The fetcher records each name it is asked for and answers nullopt for a name not in the map,
    // which is how a library becomes missing.
    const LibraryClosure closure =
        FollowLibraries(c.direct, [&](const std::string& name) -> std::optional<std::string> {
            asked.push_back(name);
            const auto found = c.modules.find(name);
            if (found == c.modules.end()) return std::nullopt;
            return found->second;
        });
    // In the cases, names are met breadth first: the direct names in order, then what each of them
    // needs, so libutil and libcom32 come before libgpl and libmenu. A repeat in direct or a
    // shared dependency is fetched once, and ldlinux.c32 is not fetched. A folder in a name is
    // dropped, so "/lib/libcom32.c32" is asked for as "libcom32.c32".
    EXPECT_EQ(closure.libraries, c.libraries);
    // A missing library stays in both libraries and missing, but nothing behind it is asked for.
    // Likewise, the truncated libcom32.c32 is reported unreadable and its libmenu.c32 is never
    // fetched.
    EXPECT_EQ(closure.missing, c.missing);
    // Each library is fetched once, by the name the loader searches for.
    EXPECT_EQ(asked, c.libraries);
    if (c.unreadable.empty()) {
        // The streamed name is built only when the check fails, that is, when unreadable holds a
        // value to name.
        EXPECT_FALSE(closure.unreadable) << closure.unreadable->name;
    } else {
        ASSERT_TRUE(closure.unreadable);
        EXPECT_EQ(closure.unreadable->name, c.unreadable);
        // Only a non-empty reason is required; its wording is left to FollowLibraries.
        EXPECT_FALSE(closure.unreadable->reason.empty());
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Modules, FollowLibrariesTest,
    testing::Values(
        ClosureCase{
            .name = "InTheOrderTheLoaderMeetsThem",
            .modules = {{"libutil.c32", MakeElfModule({"libgpl.c32"}).bytes},
                        {"libcom32.c32", MakeElfModule({"libmenu.c32"}).bytes},
                        {"libgpl.c32", MakeElfModule({}).bytes},
                        {"libmenu.c32", MakeElfModule({}).bytes}},
            .direct = {"libutil.c32", "libcom32.c32"},
            .libraries = {"libutil.c32", "libcom32.c32", "libgpl.c32", "libmenu.c32"}},
        ClosureCase{
            .name = "ASharedLibraryOnce",
            .modules = {{"libmenu.c32", MakeElfModule({"libutil.c32"}).bytes},
                        {"libgpl.c32", MakeElfModule({"libutil.c32", "libmenu.c32"}).bytes},
                        {"libutil.c32", MakeElfModule({}).bytes}},
            .direct = {"libmenu.c32", "libgpl.c32", "libmenu.c32"},
            .libraries = {"libmenu.c32", "libgpl.c32", "libutil.c32"}},
        ClosureCase{
            .name = "TheLoaderItselfSkipped",
            .modules = {{"libutil.c32", MakeElfModule({"ldlinux.c32"}).bytes}},
            .direct = {"ldlinux.c32", "libutil.c32"},
            .libraries = {"libutil.c32"}},
        ClosureCase{
            .name = "AFolderInANameDropped",
            .modules = {{"libutil.c32", MakeElfModule({"/lib/libcom32.c32"}).bytes},
                        {"libcom32.c32", MakeElfModule({"sub/libutil.c32"}).bytes}},
            .direct = {"/any/folder/libutil.c32"},
            .libraries = {"libutil.c32", "libcom32.c32"}},
        ClosureCase{
            .name = "AMissingLibraryNamedAndNotFollowed",
            .modules = {{"libutil.c32", MakeElfModule({"libgpl.c32"}).bytes}},
            .direct = {"libcom32.c32", "libutil.c32"},
            .libraries = {"libcom32.c32", "libutil.c32", "libgpl.c32"},
            .missing = {"libcom32.c32", "libgpl.c32"}},
        ClosureCase{
            .name = "TheFirstUnreadableLibraryNamed",
            .modules = {{"libutil.c32", MakeElfModule({"libgpl.c32"}).bytes},
                        {"libcom32.c32", Truncated(MakeElfModule({"libmenu.c32"}).bytes)},
                        {"libgpl.c32", MakeCom32Module()}},
            .direct = {"libcom32.c32", "libutil.c32"},
            .libraries = {"libcom32.c32", "libutil.c32", "libgpl.c32"},
            .unreadable = "libcom32.c32"},
        ClosureCase{
            .name = "NothingNeeded",
            .direct = {}}),
    [](const testing::TestParamInfo<ClosureCase>& p) { return p.param.name; });
// clang-format on

}  // namespace
}  // namespace brinlo
