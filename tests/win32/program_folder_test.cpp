// The program's own folder, which it makes current at start-up.
#include "win32/program_folder.h"

#include <gtest/gtest.h>

#include "tests/win32/test_support.h"

namespace brinlo::win32 {
namespace {
namespace fs = std::filesystem;
using namespace brinlo::test;

// Full path of the running test executable, which ProgramFolder must match.
fs::path ModulePath() {
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    return module;
}

TEST(ProgramFolderTest, IsTheFolderThatHoldsTheProgram) {
    const std::wstring folder = ProgramFolder();
    EXPECT_EQ(fs::path(folder), ModulePath().parent_path());
    // The folder is returned without a trailing backslash.
    EXPECT_NE(folder.back(), L'\\');
}

TEST(ProgramFolderTest, BecomesTheCurrentFolderFromAnywhere) {
    TempDir elsewhere;
    // Starting from a scratch folder makes the change of current folder visible; ScopedCurrentDir
    // restores the previous folder when the test ends.
    ScopedCurrentDir in_elsewhere{elsewhere.path()};
    ASSERT_TRUE(EnterProgramFolder());
    EXPECT_EQ(fs::current_path(), ModulePath().parent_path());
}

}  // namespace
}  // namespace brinlo::win32
