/*
 * Reads resources embedded in the running program and writes one to a file. FindModuleResource
 * finds, loads and locks a resource in the program's own module (the null module handle) and
 * reports its pointer and size. HasResource only asks whether that succeeds, while
 * ExtractResourceFile writes those bytes to a file through a UniqueHandle.
 */
#include "core/win32/extract_resource_file.h"

#include <windows.h>

#include "core/win32/unique_handle.h"

namespace brinlo::win32 {
namespace {

// A pointer into the loaded module image and its byte count, as SizeofResource gives it.
struct ResourceView {
    const void* data = nullptr;
    DWORD size = 0;
};

// Module resources need no release: they live as long as the module.
bool FindModuleResource(const std::string& type, const std::string& name, ResourceView& view) {
    HRSRC info = ::FindResourceA(nullptr, name.c_str(), type.c_str());
    if (info == nullptr) return false;
    HGLOBAL loaded = ::LoadResource(nullptr, info);
    if (loaded == nullptr) return false;
    view.data = ::LockResource(loaded);
    view.size = ::SizeofResource(nullptr, info);
    // Success depends on the lock alone, so a resource found with zero size still counts as
    // present.
    return view.data != nullptr;
}

}  // namespace

bool HasResource(const std::string& resource_type, const std::string& resource_name) {
    ResourceView view;
    return FindModuleResource(resource_type, resource_name, view);
}

bool ExtractResourceFile(const std::string& resource_type, const std::string& resource_name,
                         const std::string& file_name) {
    ResourceView view;
    if (!FindModuleResource(resource_type, resource_name, view)) return false;

    // CREATE_ALWAYS replaces any existing file, and share mode 0 keeps others from opening it
    // while it is written.
    UniqueHandle file{::CreateFileA(file_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) return false;
    DWORD written = 0;
    if (!::WriteFile(file.get(), view.data, view.size, &written, nullptr)) return false;
    // A short write counts as a failure, even though WriteFile returned success.
    if (written != view.size) return false;
    // The result of closing decides the answer, so a failure at close is reported too.
    return file.close();
}

}  // namespace brinlo::win32
