// Paths on the drive as the SYSLINUX loader resolves them: '/'-separated,
// absolute, with '\' taken for '/' and repeated slashes folded into one.
#pragma once

#include <string>
#include <string_view>

namespace brinlo {

// `name` resolved against `folder` (itself an absolute drive path): an
// absolute name stands alone, a relative one is appended. "." and ".." are
// resolved, ".." at the root stays there, and no trailing '/' is kept except
// for the root itself, so the result always starts with '/'.
std::string ResolveDrivePath(std::string_view folder, std::string_view name);

// True when the last component of `path` ends in `extension` (".c32"),
// compared without regard to ASCII case as FAT names are.
bool HasExtension(std::string_view path, std::string_view extension);

// The folder holding `path`: "/isolinux/boot.cfg" -> "/isolinux", "/a" -> "/".
std::string DriveFolder(std::string_view path);

// The same for a path already resolved, as a view of it.
std::string_view ResolvedDriveFolder(std::string_view resolved);

}  // namespace brinlo
