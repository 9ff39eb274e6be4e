// Writes a resource of the program's own module out as a file.
#pragma once

#include <string>

namespace brinlo::win32 {

// Type and name are matched without regard to case. The file is created
// anew (replacing one that exists) and written in one piece. Any failure
// gives false, with the system's reason left in GetLastError(); a failure
// before the file is created leaves nothing behind.
bool ExtractResourceFile(const std::string& resource_type, const std::string& resource_name,
                         const std::string& file_name);

// Whether the module carries that resource at all.
bool HasResource(const std::string& resource_type, const std::string& resource_name);

}  // namespace brinlo::win32
