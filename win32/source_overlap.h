// A source tree and a drive must be apart: copying a tree onto a drive that
// lies inside it copies the copies again (xcopy ends in a crash), and a
// tree on the drive it is copied to is overwritten by itself.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "core/drive_layout.h"
#include "win32/drive_designation.h"

namespace brinlo::win32 {

// Refuses when the drive's root is the source folder or one of the
// layout's folders, or when the source folder lies on the drive. Folders
// are compared by identity, so another letter or a link to the same place
// is seen through. Nothing is refused when the drive's root cannot be
// opened; the other checks say why.
std::expected<void, std::string> CheckApart(const DriveDesignation& drive,
                                            const std::filesystem::path& source,
                                            const DriveLayout& layout);

}  // namespace brinlo::win32
