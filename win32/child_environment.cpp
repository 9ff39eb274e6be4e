/*
 * Builds the environment block for child processes by splitting the current block into entries,
 * dropping any entry whose name matches without regard to case and inserting the new entry at its
 * sorted place. ChildEnvironment applies this twice, first for the no-current-directory switch and
 * then for PATH.
 */
#include "win32/child_environment.h"

#include <windows.h>

#include <vector>

namespace brinlo::win32 {
namespace {

// Ordinal comparison without regard to case, as the system sorts names.
int CompareNames(std::wstring_view a, std::wstring_view b) {
    const int result = ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                              static_cast<int>(b.size()), TRUE);
    // Subtracting CSTR_EQUAL turns the less, equal and greater results into negative, zero and
    // positive.
    return result - CSTR_EQUAL;
}

// The name of an entry. Entries such as "=C:=C:\dir" (the current folder
// of each drive) begin with '=', which belongs to the name.
std::wstring_view NameOf(std::wstring_view entry) {
    // Searching from index 1 skips a leading '=', so "=C:=C:\dir" gives the name "=C:".
    const std::size_t equals = entry.find(L'=', 1);
    return entry.substr(0, equals == std::wstring_view::npos ? entry.size() : equals);
}

}  // namespace

std::wstring WithVariable(std::wstring_view block, std::wstring_view name,
                          std::wstring_view value) {
    std::vector<std::wstring_view> entries;
    // Stops at the first empty string, which ends the block; a block without its final L'\0' still
    // ends at its size.
    for (std::size_t at = 0; at < block.size() && block[at] != L'\0';) {
        const std::size_t end = block.find(L'\0', at);
        const std::size_t stop = end == std::wstring_view::npos ? block.size() : end;
        entries.push_back(block.substr(at, stop - at));
        at = stop + 1;
    }
    const std::wstring added = std::wstring(name) + L"=" + std::wstring(value);
    std::wstring out;
    bool placed = false;
    for (const std::wstring_view entry : entries) {
        // Entries whose name starts with '=' count as before every name, so they stay ahead of the
        // added one.
        const int order = entry.starts_with(L'=') ? -1 : CompareNames(NameOf(entry), name);
        if (order == 0) continue;  // replaced
        // Inserting before the first greater name keeps a sorted block sorted: adding PATH to
        // ALLUSERSPROFILE, OS, TEMP puts it between OS and TEMP.
        if (order > 0 && !placed) {
            out.append(added).push_back(L'\0');
            placed = true;
        }
        out.append(entry).push_back(L'\0');
    }
    if (!placed) out.append(added).push_back(L'\0');
    // The extra L'\0' ends the block, as CreateProcessW needs.
    out.push_back(L'\0');
    return out;
}

std::wstring SystemFoldersPath() {
    wchar_t system[MAX_PATH + 1] = {};
    wchar_t windows[MAX_PATH + 1] = {};
    const UINT system_length = ::GetSystemDirectoryW(system, MAX_PATH);
    const UINT windows_length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (system_length == 0 || system_length > MAX_PATH || windows_length == 0 ||
        windows_length > MAX_PATH) {
        return {};
    }
    return std::wstring(system, system_length) + L";" + std::wstring(windows, windows_length);
}

std::wstring ChildEnvironment() {
    wchar_t* strings = ::GetEnvironmentStringsW();
    std::wstring_view block;
    if (strings != nullptr) {
        std::size_t length = 0;
        while (strings[length] != L'\0' || strings[length + 1] != L'\0') ++length;
        block = std::wstring_view(strings, length + 2);
    }
    std::wstring out = WithVariable(WithVariable(block, kNoCurrentDirectoryVariable, L"1"), L"PATH",
                                    SystemFoldersPath());
    if (strings != nullptr) ::FreeEnvironmentStringsW(strings);
    return out;
}

}  // namespace brinlo::win32
