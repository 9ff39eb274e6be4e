// What the built program tells the system about itself: the version
// information Explorer shows in its properties, and its manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "win32/utf8.h"

namespace brinlo {
namespace {

using win32::Narrow;
using win32::Widen;

// The program the test looks at, as Windows names it (Wine maps the Unix
// root to Z:).
std::wstring ProgramPath() {
    // BRINLO_PROGRAM holds a Unix path; when it is unset the result is empty, which SetUp turns
    // into a skip.
    const char* unix_path = std::getenv("BRINLO_PROGRAM");
    if (unix_path == nullptr) return {};
    // For example "/build/Project1.exe" becomes "Z:\build\Project1.exe" once the loop swaps the
    // slashes.
    std::wstring path = L"Z:" + Widen(unix_path);
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    return path;
}

class ProgramResourcesTest : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp means every test of this fixture runs only when a program is named.
        if (program_.empty()) GTEST_SKIP() << "BRINLO_PROGRAM names no program";
    }
    std::wstring program_ = ProgramPath();
};

TEST_F(ProgramResourcesTest, VersionInformationNamesProductDescriptionAndVersion) {
    DWORD ignored = 0;
    // Size of the version block; zero means the file carries none, and the assertion stops the
    // test there.
    const DWORD size = GetFileVersionInfoSizeW(program_.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(program_.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Major, minor and build are joined as "a.b.c" to compare with BRINLO_EXPECTED_VERSION; the
    // fourth part, LOWORD of dwFileVersionLS, is not checked.
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, BRINLO_EXPECTED_VERSION);
    // Only the upper half of the product version is compared with the file version.
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);

    struct Row {
        const wchar_t* name;
        std::string value;
    };
    const Row rows[] = {
        {L"ProductName", "BrinloU盘制作程序"},
        {L"FileDescription", "Brinlo 启动U盘制作程序"},
        {L"CompanyName", "Torvexa"},
        {L"FileVersion", BRINLO_EXPECTED_VERSION},
        {L"ProductVersion", BRINLO_EXPECTED_VERSION},
        {L"OriginalFilename", "Project1.exe"},
    };
    for (const Row& row : rows) {
        // Each string is looked up under the 080404b0 translation block, so a block under any
        // other language or code page fails the lookup.
        const std::wstring key = std::wstring(L"\\StringFileInfo\\080404b0\\") + row.name;
        wchar_t* value = nullptr;
        ASSERT_TRUE(
            VerQueryValueW(data.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
            << Narrow(row.name);
        // Narrow converts the UTF-16 value to UTF-8 so it compares with the UTF-8 literals in
        // rows.
        EXPECT_EQ(Narrow(value), row.value) << Narrow(row.name);
    }
}

// The manifest as the program carries it (resource 1 of type 24).
std::string Manifest(const std::wstring& program) {
    // Loaded as a data file, so its resources can be read without running any of its code.
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) return {};
    std::string text;
    if (HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const void* bytes = LockResource(LoadResource(module, info));
        // The bytes are copied before FreeLibrary releases the module; when no such resource
        // exists, text stays empty and the test's assertion fails.
        text.assign(static_cast<const char*>(bytes), SizeofResource(module, info));
    }
    FreeLibrary(module);
    return text;
}

TEST_F(ProgramResourcesTest, ManifestCarriesTheVersionAdministratorRightsAndSystemDpiAwareness) {
    const std::string manifest = Manifest(program_);
    ASSERT_FALSE(manifest.empty());
    // The adjacent literals join around the macro, so the identity must carry the expected version
    // followed by ".0".
    EXPECT_NE(manifest.find("name=\"Brinlo.UsbMaker\" version=\"" BRINLO_EXPECTED_VERSION ".0\""),
              std::string::npos);
    EXPECT_NE(manifest.find("requireAdministrator"), std::string::npos);
    // System DPI awareness only: dpiAware set to true, with neither a per-monitor mode nor a
    // dpiAwareness element present.
    EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
    EXPECT_EQ(manifest.find("PerMonitor"), std::string::npos);
    EXPECT_EQ(manifest.find("dpiAwareness"), std::string::npos);
}

}  // namespace
}  // namespace brinlo
