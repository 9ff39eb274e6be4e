// Writing the carried installer out, under Wine.
#include "win32/extract_resource_file.h"

#include <gtest/gtest.h>

#include "tests/win32/test_support.h"

namespace brinlo::win32 {
namespace {
namespace fs = std::filesystem;
using namespace brinlo::test;

// Type and name are tried in lower, upper and mixed case; each spelling must find the same
// resource and write exactly the bytes CarriedInstaller reads from this test program.
TEST(ExtractResourceFileTest, WritesTheResourceByteForByteWhateverTheCase) {
    TempDir dir;
    for (const auto& [type, name] :
         {std::pair{"exefile", "syslinux"}, std::pair{"EXEFILE", "SYSLINUX"},
          std::pair{"ExeFile", "SysLinux"}}) {
        // Each spelling writes its own file, so a later case cannot pass by reading what an
        // earlier case wrote.
        const fs::path file = dir.path() / (std::string(name) + ".exe");
        ASSERT_TRUE(ExtractResourceFile(type, name, file.string())) << type << "/" << name;
        EXPECT_EQ(ReadAll(file), CarriedInstaller());
    }
}

TEST(ExtractResourceFileTest, OverwritesAnExistingFile) {
    TempDir dir;
    const fs::path file = dir.path() / "syslinux.exe";
    // The old content is longer than the resource, so a write that did not truncate would leave
    // trailing 'z' bytes and fail the comparison.
    WriteAll(file, std::string(100000, 'z'));  // longer than the resource
    EXPECT_TRUE(ExtractResourceFile("exefile", "syslinux", file.string()));
    EXPECT_EQ(ReadAll(file), CarriedInstaller());
}

// Four failures: a drive letter not in use, a folder that does not exist, an unknown resource name
// and an unknown resource type.
TEST(ExtractResourceFileTest, FailsWithoutWritingAnything) {
    TempDir dir;
    const std::string missing_drive_file = UnusedDrive() + "\\syslinux.exe";
    const fs::path in_dir = dir.path() / "syslinux.exe";
    struct Case {
        const char* type;
        const char* name;
        std::string file;
    };
    for (const Case& c : {Case{"exefile", "syslinux", missing_drive_file},
                          Case{"exefile", "syslinux", (dir.path() / "no-dir" / "x.exe").string()},
                          Case{"exefile", "nosuchname", in_dir.string()},
                          Case{"nosuchtype", "syslinux", in_dir.string()}}) {
        EXPECT_FALSE(ExtractResourceFile(c.type, c.name, c.file)) << c.type << " " << c.file;
        // No partial file may be left at the target path.
        EXPECT_FALSE(fs::exists(c.file)) << c.file;
    }
    // The scratch folder is still empty, so nothing was written under any other name either.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace brinlo::win32
