// A whole file written or read in one piece with the Win32 file calls, for
// the files the program places itself rather than through cmd.
#pragma once

#include <windows.h>

#include <expected>
#include <string>
#include <string_view>

namespace brinlo::win32 {

// Creates or replaces the file; the error is the system's code.
std::expected<void, DWORD> WriteWholeFile(const std::wstring& path, std::string_view bytes);

std::expected<std::string, DWORD> ReadWholeFile(const std::wstring& path);

// Creates the folder; one already there is fine, a file in its place not.
std::expected<void, DWORD> EnsureFolder(const std::wstring& path);

}  // namespace brinlo::win32
