/*
 * Looks up a resource of the program's own module through ModuleResource. It either reports
 * whether the resource exists or writes its bytes to a new file in a single WriteFile call, then
 * closes the handle explicitly so that a failed close is reported.
 */
#include "win32/extract_resource_file.h"

#include <windows.h>

#include "win32/module_resource.h"
#include "win32/scoped_handles.h"

namespace brinlo::win32 {

bool HasResource(const std::string& resource_type, const std::string& resource_name) {
    return ModuleResource(resource_type.c_str(), resource_name.c_str()).has_value();
}

bool ExtractResourceFile(const std::string& resource_type, const std::string& resource_name,
                         const std::string& file_name) {
    const auto resource = ModuleResource(resource_type.c_str(), resource_name.c_str());
    if (!resource) return false;

    UniqueHandle file{::CreateFileA(file_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) return false;
    const auto size = static_cast<DWORD>(resource->size());
    DWORD written = 0;
    if (!::WriteFile(file.get(), resource->data(), size, &written, nullptr)) return false;
    // A short write without a system error is reported as a full disk, so the caller still finds a
    // reason in GetLastError().
    if (written != size) {
        ::SetLastError(ERROR_HANDLE_DISK_FULL);
        return false;
    }
    return file.close();
}

}  // namespace brinlo::win32
