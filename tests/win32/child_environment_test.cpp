// The environment block the children get, under Wine.
#include "win32/child_environment.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brinlo::win32 {
namespace {

// A block from its entries, and back.
std::wstring Block(const std::vector<std::wstring>& entries) {
    std::wstring block;
    for (const std::wstring& entry : entries) block.append(entry).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

struct EnvironmentCase {
    std::vector<std::wstring> before;
    std::vector<std::wstring> after;
};

TEST(ChildEnvironmentTest, SetsTheVariableInItsSortedPlaceOrReplacesIt) {
    const std::vector<EnvironmentCase> cases{
        // Between its neighbours without regard to case; "=C:" entries stay first.
        {{L"=C:=C:\\tree", L"ALLUSERSPROFILE=x", L"Path=C:\\windows", L"windir=C:\\windows"},
         {L"=C:=C:\\tree", L"ALLUSERSPROFILE=x", L"NoDefaultCurrentDirectoryInExePath=1",
          L"Path=C:\\windows", L"windir=C:\\windows"}},
        // One of that name in another case is replaced, not doubled.
        {{L"A=1", L"NODEFAULTCURRENTDIRECTORYINEXEPATH=0", L"Z=2"},
         {L"A=1", L"NoDefaultCurrentDirectoryInExePath=1", L"Z=2"}},
        // At the end, and into an empty block.
        {{L"A=1"}, {L"A=1", L"NoDefaultCurrentDirectoryInExePath=1"}},
        {{}, {L"NoDefaultCurrentDirectoryInExePath=1"}},
    };
    for (const EnvironmentCase& c : cases) {
        EXPECT_EQ(WithVariable(Block(c.before), kNoCurrentDirectoryVariable, L"1"), Block(c.after));
    }
}

TEST(ChildEnvironmentTest, KeepsThisProcesssVariables) {
    SetEnvironmentVariableW(L"BRINLO_CHILD_ENV_CHECK", L"kept");
    const std::wstring block = ChildEnvironment();
    SetEnvironmentVariableW(L"BRINLO_CHILD_ENV_CHECK", nullptr);
    EXPECT_NE(block.find(std::wstring(L"\0BRINLO_CHILD_ENV_CHECK=kept\0", 29)), std::wstring::npos);
    EXPECT_NE(block.find(std::wstring(L"\0NoDefaultCurrentDirectoryInExePath=1\0", 38)),
              std::wstring::npos);
    EXPECT_TRUE(block.ends_with(std::wstring(L"\0\0", 2)));
}

// Wherever the user's PATH points first, children look for programs only
// in the system's folders, under the one name PATH.
TEST(ChildEnvironmentTest, PathHoldsTheSystemFoldersOnly) {
    const std::wstring before = [] {
        wchar_t value[4096] = {};
        const DWORD length = GetEnvironmentVariableW(L"PATH", value, 4096);
        return std::wstring(value, length);
    }();
    SetEnvironmentVariableW(L"PATH", (L"C:\\hostile;" + before).c_str());
    const std::wstring block = ChildEnvironment();
    SetEnvironmentVariableW(L"PATH", before.c_str());

    wchar_t system[MAX_PATH] = {};
    wchar_t windows[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring expected = std::wstring(L"PATH=") + system + L";" + windows;
    std::vector<std::wstring> paths;
    for (std::size_t at = 0; at < block.size() && block[at] != L'\0';) {
        const std::wstring entry(block.c_str() + at);
        if (CompareStringOrdinal(entry.c_str(), 5, L"PATH=", 5, TRUE) == CSTR_EQUAL) {
            paths.push_back(entry);
        }
        at += entry.size() + 1;
    }
    EXPECT_EQ(paths, (std::vector<std::wstring>{expected}));
}

}  // namespace
}  // namespace brinlo::win32
