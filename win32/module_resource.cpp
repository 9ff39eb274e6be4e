/*
 * Finds, loads and locks a resource of the executable's own module in one chain, and turns a break
 * anywhere in that chain into an error naming the resource.
 */
#include "win32/module_resource.h"

#include "win32/system_error.h"

namespace brinlo::win32 {
namespace {

std::string ResourceName(LPCSTR name) {
    // A numeric id is written as "#" followed by its number, so MAKEINTRESOURCE(10) reads as
    // "#10".
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    return name;
}

}  // namespace

std::expected<std::string_view, std::string> ModuleResource(LPCSTR type, LPCSTR name) {
    HRSRC info = ::FindResourceA(nullptr, name, type);
    HGLOBAL loaded = info != nullptr ? ::LoadResource(nullptr, info) : nullptr;
    const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (data == nullptr) {
        return std::unexpected(WithSystemReason(
            "resource " + ResourceName(type) + "/" + ResourceName(name), ::GetLastError()));
    }
    return std::string_view(static_cast<const char*>(data), ::SizeofResource(nullptr, info));
}

}  // namespace brinlo::win32
