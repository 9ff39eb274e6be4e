// The Windows paths and command lines, composed on any host.
#include "win32/windows_command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "win32/win32_texts.h"

namespace brinlo::win32 {
namespace {

// One typed input and the text Parse should keep. Refused inputs carry no drive, and Parse must
// then report texts::kBadDrive.
struct DriveCase {
    std::string typed;
    std::optional<std::string> drive;  // nullopt: refused
};

class DriveDesignationTest : public testing::TestWithParam<DriveCase> {};

// Accepted inputs are one ASCII letter and a colon, with an optional single trailing backslash.
// Parse drops the backslash and keeps the letter's case, so "F:\" becomes "F:" and "g:" stays
// "g:". Blanks, doubled backslashes, slashes, further path, shell characters, an embedded NUL and
// full-width forms are all refused.
TEST_P(DriveDesignationTest, AcceptsOnlyALetterAndAColon) {
    const DriveCase& c = GetParam();
    const auto drive = DriveDesignation::Parse(c.typed);
    ASSERT_EQ(drive.has_value(), c.drive.has_value()) << "typed: [" << c.typed << "]";
    if (drive) {
        EXPECT_EQ(drive->text(), *c.drive);
    } else {
        // Every refusal gives the same error text, whatever made the input unacceptable.
        EXPECT_EQ(drive.error(), texts::kBadDrive);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Typed, DriveDesignationTest,
    testing::Values(DriveCase{"F:", "F:"}, DriveCase{"g:", "g:"}, DriveCase{"F:\\", "F:"},
                    DriveCase{"z:\\", "z:"}, DriveCase{"", std::nullopt},
                    DriveCase{"F", std::nullopt}, DriveCase{":", std::nullopt},
                    DriveCase{"F:\\\\", std::nullopt}, DriveCase{"F:/", std::nullopt},
                    DriveCase{" F:", std::nullopt}, DriveCase{"F: ", std::nullopt},
                    DriveCase{"FF:", std::nullopt}, DriveCase{"1:", std::nullopt},
                    DriveCase{"F:\\dir", std::nullopt}, DriveCase{"C:\\Windows", std::nullopt},
                    DriveCase{"\\\\server\\share", std::nullopt},
                    DriveCase{"F:&", std::nullopt}, DriveCase{"&:", std::nullopt},
                    DriveCase{"|:", std::nullopt}, DriveCase{"<:", std::nullopt},
                    DriveCase{">:", std::nullopt}, DriveCase{"^:", std::nullopt},
                    DriveCase{"\":", std::nullopt}, DriveCase{"%:", std::nullopt},
                    DriveCase{"F:&del", std::nullopt},
                    DriveCase{std::string("F:\0", 3), std::nullopt},
                    DriveCase{"\xef\xbc\xa6:", std::nullopt},   // full-width F
                    DriveCase{"F\xef\xbc\x9a", std::nullopt},   // full-width colon
                    DriveCase{"\xd5:", std::nullopt}));
// clang-format on

TEST(DriveDesignationTest, ComparesLettersWithoutCase) {
    const auto drive = DriveDesignation::Parse("c:");
    ASSERT_TRUE(drive);
    // SameDriveAs ignores case, but root() keeps the letter as typed and adds a backslash.
    EXPECT_TRUE(drive->SameDriveAs('C'));
    EXPECT_TRUE(drive->SameDriveAs('c'));
    EXPECT_FALSE(drive->SameDriveAs('D'));
    EXPECT_EQ(drive->root(), "c:\\");
}

// Holds accepts a path on the drive even behind the "\\?\" prefix. A path that only contains the
// letter elsewhere, such as "C:\F\...", a share named f, a bare "F" or an empty path are all
// rejected.
TEST(DriveDesignationTest, KnowsWhichPathsLieOnIt) {
    const auto drive = DriveDesignation::Parse("f:");
    ASSERT_TRUE(drive);
    for (const char* path : {"F:\\Project1.exe", "f:\\tools\\Project1.exe", "\\\\?\\F:\\x.exe"}) {
        EXPECT_TRUE(drive->Holds(path)) << path;
    }
    for (const char* path : {"C:\\F\\Project1.exe", "\\\\server\\f\\x.exe", "F", ""}) {
        EXPECT_FALSE(drive->Holds(path)) << path;
    }
}

// One typed drive with the expected installer path and the seven command lines BuildSteps yields,
// in step order.
struct PlanCase {
    std::string typed;
    std::string installer;
    std::vector<std::string> lines;
};

class CommandLinesTest : public testing::TestWithParam<PlanCase> {};

// Both InstallerPath and every command are built from the parsed drive text, never from the typed
// input. So "F:\" gives "F:\syslinux.exe", not "F:\\syslinux.exe".
TEST_P(CommandLinesTest, ComposesTheSevenLinesByteForByte) {
    const PlanCase& c = GetParam();
    const auto drive = DriveDesignation::Parse(c.typed);
    ASSERT_TRUE(drive);
    EXPECT_EQ(InstallerPath(*drive), c.installer);
    std::vector<std::string> lines;
    for (const Step& step : BuildSteps()) lines.push_back(WindowsCommandLine(step, *drive));
    EXPECT_EQ(lines, c.lines);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Drives, CommandLinesTest,
    testing::Values(
        PlanCase{"F:",
                 "F:\\syslinux.exe",
                 {"cmd /c copy isolinux\\isolinux.cfg F:\\syslinux.cfg /y",
                  "cmd /c copy isolinux\\initrd.gz F:\\initrd.gz /y",
                  "cmd /c copy isolinux\\menu.c32 F:\\ /y",
                  "cmd /c xcopy /s /f /Y isolinux F:\\isolinux\\",
                  "cmd /c xcopy /s /f /Y server F:\\els\\server\\",
                  "cmd /c xcopy /s /f /Y linux F:\\els\\linux\\",
                  "cmd /c F:\\syslinux.exe F: -f"}},
        PlanCase{"g:",
                 "g:\\syslinux.exe",
                 {"cmd /c copy isolinux\\isolinux.cfg g:\\syslinux.cfg /y",
                  "cmd /c copy isolinux\\initrd.gz g:\\initrd.gz /y",
                  "cmd /c copy isolinux\\menu.c32 g:\\ /y",
                  "cmd /c xcopy /s /f /Y isolinux g:\\isolinux\\",
                  "cmd /c xcopy /s /f /Y server g:\\els\\server\\",
                  "cmd /c xcopy /s /f /Y linux g:\\els\\linux\\",
                  "cmd /c g:\\syslinux.exe g: -f"}},
        // The trailing backslash is dropped, so no path doubles it and the
        // installer's target is the bare drive.
        PlanCase{"F:\\",
                 "F:\\syslinux.exe",
                 {"cmd /c copy isolinux\\isolinux.cfg F:\\syslinux.cfg /y",
                  "cmd /c copy isolinux\\initrd.gz F:\\initrd.gz /y",
                  "cmd /c copy isolinux\\menu.c32 F:\\ /y",
                  "cmd /c xcopy /s /f /Y isolinux F:\\isolinux\\",
                  "cmd /c xcopy /s /f /Y server F:\\els\\server\\",
                  "cmd /c xcopy /s /f /Y linux F:\\els\\linux\\",
                  "cmd /c F:\\syslinux.exe F: -f"}}));
// clang-format on

}  // namespace
}  // namespace brinlo::win32
