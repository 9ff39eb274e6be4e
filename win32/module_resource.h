// A read-only view of a resource of the program's own module. Module
// resources live as long as the module, so there is nothing to release.
#pragma once

#include <windows.h>

#include <expected>
#include <string>
#include <string_view>

namespace brinlo::win32 {

// `type` and `name` may be names (matched without regard to case) or
// MAKEINTRESOURCE numbers. The error says which resource is missing and
// the system's reason.
std::expected<std::string_view, std::string> ModuleResource(LPCSTR type, LPCSTR name);

}  // namespace brinlo::win32
