// Messages as a box shows them: long unbreakable runs shortened in the
// middle, everything else as it was.
#include "win32/box_text.h"

#include <gtest/gtest.h>

#include <string>

namespace brinlo::win32 {
namespace {

TEST(BoxTextTest, ShortensLongUnbreakableRunsInTheMiddleOnly) {
    const std::string long_path =
        "Z:\\" + std::string(40, 'a') + "\\" + std::string(40, 'b') + ".txt";
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"short text stays", "缺少文件夹或文件：“linux”", "缺少文件夹或文件：“linux”"},
        {"a run of exactly the limit stays", std::string(10, 'x'), std::string(10, 'x')},
        {"a long path between Chinese text", "路径太长：“" + long_path + "”（共 1 个）",
         "路径太长：“Z:\\a…b.txt”（共 1 个）"},
        {"each long run on its own, blanks and line breaks kept",
         std::string(12, 'p') + " x\n" + std::string(11, 'q'), "pppp…ppppp x\nqqqq…qqqqq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitForBox(c.text, 10), c.shown);
    }
    EXPECT_LE(FitForBox(long_path).size(), kLongestRun + 2);  // "…" is three bytes
}

}  // namespace
}  // namespace brinlo::win32
