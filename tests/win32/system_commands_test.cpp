// The system's cmd and the refusal of planted commands, under Wine with
// its real cmd and xcopy. The planted programs are the recorder the tests
// carry: it writes down that it ran, which must never happen.
#include "win32/system_commands.h"

#include <gtest/gtest.h>

#include "core/text_format.h"
#include "tests/win32/test_support.h"
#include "win32/extract_resource_file.h"
#include "win32/utf8.h"
#include "win32/win32_texts.h"

namespace brinlo::win32 {
namespace {
namespace fs = std::filesystem;
using namespace brinlo::test;

class PlantedCommandTest : public testing::Test {
protected:
    // Puts the recorder into `folder` under `name`, e.g. "xcopy.exe".
    void Plant(const fs::path& folder, const std::string& name) const {
        ASSERT_TRUE(ExtractResourceFile("exefile", "recorder", (folder / name).string()));
    }
    bool RecorderRan() const { return fs::exists(log_); }

    TempDir records_;
    fs::path log_ = records_.path() / "planted.log";
    ScopedEnv log_env_{"BRINLO_PLANTED_LOG", log_.string()};
    TempDir folder_;
    ScopedCurrentDir in_folder_{folder_.path()};
};

TEST_F(PlantedCommandTest, TheInterpreterIsCmdInTheSystemFolder) {
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    EXPECT_EQ(fs::path(SystemCommandInterpreter()), fs::path(system) / "cmd.exe");
    EXPECT_TRUE(fs::is_regular_file(SystemCommandInterpreter()));
}

TEST_F(PlantedCommandTest, RunsTheSystemsCmdNotOnePlantedInTheCurrentFolder) {
    Plant(folder_.path(), "cmd.exe");
    EXPECT_EQ(RunSystemCommand("cmd /c exit 3", false), 3);
    EXPECT_FALSE(RecorderRan());

    // What a search for "cmd" from here finds instead: the planted one.
    // This is the fault the full path avoids.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::wstring line = L"cmd /c exit 3";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &info));
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    EXPECT_TRUE(RecorderRan());
}

// Windows' cmd honours NoDefaultCurrentDirectoryInExePath, which the
// children get; Wine's cmd (8.0) does not, and still runs an xcopy from
// the current folder. This is why the program refuses such a folder.
TEST_F(PlantedCommandTest, WineCmdRunsAnXcopyFromTheCurrentFolderDespiteTheVariable) {
    Plant(folder_.path(), "xcopy.exe");
    EXPECT_EQ(RunSystemCommand("cmd /c xcopy /?", false), 0);
    EXPECT_TRUE(RecorderRan());
}

TEST_F(PlantedCommandTest, FindsEveryNameCmdWouldRunForXcopy) {
    struct Case {
        const char* name;
        bool folder;
        bool found;
    };
    const std::vector<Case> cases{
        {"xcopy.exe", false, true}, {"xcopy.com", false, true},  {"xcopy.bat", false, true},
        {"xcopy.cmd", false, true}, {"XCOPY.EXE", false, true},  {"XCopy.Bat", false, true},
        {"xcopy.vbs", false, true},  // PATHEXT
        {"xcopy", false, false},    {"xcopy.txt", false, false}, {"xcopy.exe.txt", false, false},
        {"copy.exe", false, false},  // copy is cmd's own command
        {"xcopy.exe", true, false},  // a folder is not run
    };
    ScopedEnv pathext{"PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        if (c.folder) {
            fs::create_directory(folder.path() / c.name);
        } else {
            WriteAll(folder.path() / c.name, "planted");
        }
        const auto found = CommandStandIn(folder.path().wstring(), L"xcopy");
        ASSERT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_EQ(Narrow(*found), c.name);
        }
    }
}

TEST_F(PlantedCommandTest, ExtensionsAreCmdsFourAndThoseOfPathext) {
    ScopedEnv pathext{"PATHEXT", ".COM;.EXE; .Js ;bad;.MSC;"};
    EXPECT_EQ(CommandExtensions(),
              (std::vector<std::wstring>{L".exe", L".com", L".bat", L".cmd", L".js", L".msc"}));
}

TEST_F(PlantedCommandTest, RefusesACurrentFolderWithAStandInForXcopy) {
    EXPECT_TRUE(CheckNoStandInCommands(texts::kStandInCommand));
    Plant(folder_.path(), "xcopy.exe");
    const auto checked = CheckNoStandInCommands(texts::kStandInCommand);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(),
              FormatText(texts::kStandInCommand, {{"folder", folder_.path().string()},
                                                  {"file", "xcopy.exe"},
                                                  {"command", "xcopy"}}));
    EXPECT_FALSE(RecorderRan());
}

}  // namespace
}  // namespace brinlo::win32
