// What xcopy /s makes of a layout: folders with no file below them are
// left out, named outermost first.
#include "win32/copied_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brinlo::win32 {
namespace {

// "d:/path" is a folder, "f:/path" a copied file, "t:/path" a tool's file.
DriveLayout Layout(const std::vector<std::string>& items) {
    // item[0] picks the kind and substr(2) drops the "x:" prefix. Only 'f' items get a source
    // ("src" plus the path). 'd' marks a folder, and 't' is a file with no source. The last
    // argument is always 0.
    DriveLayout layout;
    for (const std::string& item : items) {
        const std::string path = item.substr(2);
        std::string source;
        if (item[0] == 'f') source.append("src").append(path);
        layout.entries.push_back(MakeDriveEntry(path, source, item[0] == 'd', 0));
    }
    return layout;
}

// Drive paths in the layout's order, so comparisons also check that order is kept.
std::vector<std::string> Paths(const DriveLayout& layout) {
    std::vector<std::string> paths;
    for (const DriveEntry& entry : layout.entries) paths.emplace_back(entry.drive_path);
    return paths;
}

// A named layout with the folders FoldersLeftOut should name and the paths AsCopied should keep.
struct Case {
    const char* name;
    std::vector<std::string> layout;
    std::vector<std::string> left_out;
    std::vector<std::string> copied;
};

// A folder with no file anywhere below it is dropped, and only the outermost of such a nest is
// named. For example, pool/b and pool/b/c hold no file, so only /els/server/pool/b is reported.
// pool itself stays because pool/a/x is there. When all of /els holds no file, /els alone is named
// and only the tool's /ldlinux.sys remains.
TEST(CopiedLayoutTest, FoldersWithoutFilesAreLeftOutAndNamedOutermostFirst) {
    const Case cases[] = {
        {"nothing empty",
         {"d:/els", "d:/els/linux", "f:/els/linux/k"},
         {},
         {"/els", "/els/linux", "/els/linux/k"}},
        {"an empty leaf beside a file",
         {"d:/els", "d:/els/linux", "d:/els/linux/empty", "f:/els/linux/k"},
         {"/els/linux/empty"},
         {"/els", "/els/linux", "/els/linux/k"}},
        {"a nest of empty folders is named by its outermost",
         {"d:/els", "d:/els/server", "d:/els/server/pool", "d:/els/server/pool/b",
          "d:/els/server/pool/b/c", "d:/els/server/pool/a", "f:/els/server/pool/a/x"},
         {"/els/server/pool/b"},
         {"/els", "/els/server", "/els/server/pool", "/els/server/pool/a", "/els/server/pool/a/x"}},
        {"a whole copied folder empty, and the folder on its way",
         {"d:/els", "d:/els/linux", "d:/els/linux/a", "t:/ldlinux.sys"},
         {"/els"},
         {"/ldlinux.sys"}},
        {"empty folders far apart",
         {"d:/isolinux", "d:/isolinux/e", "f:/isolinux/f", "d:/els", "d:/els/server",
          "d:/els/server/e", "f:/els/server/f"},
         {"/isolinux/e", "/els/server/e"},
         {"/isolinux", "/isolinux/f", "/els", "/els/server", "/els/server/f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DriveLayout layout = Layout(c.layout);
        EXPECT_EQ(FoldersLeftOut(layout), c.left_out);
        EXPECT_EQ(Paths(AsCopied(layout)), c.copied);
    }
}

}  // namespace
}  // namespace brinlo::win32
