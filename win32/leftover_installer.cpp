/*
 * Checks the root of each drive letter for a syslinux.exe that matches the carried payload byte
 * for byte, deletes only those files, and returns the paths removed; HoldsExactly compares each
 * file through a read-only handle.
 */
#include "win32/leftover_installer.h"

#include <windows.h>

#include "win32/scoped_handles.h"

namespace brinlo::win32 {
namespace {

bool HoldsExactly(const std::string& path, std::string_view payload) {
    UniqueHandle file{::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) return false;
    LARGE_INTEGER size{};
    // A file of another length is rejected before any byte is read.
    if (!::GetFileSizeEx(file.get(), &size) ||
        static_cast<std::uint64_t>(size.QuadPart) != payload.size()) {
        return false;
    }
    std::string bytes(payload.size(), '\0');
    DWORD read = 0;
    return ::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
           read == bytes.size() && bytes == payload;
}

}  // namespace

std::vector<std::string> RemoveLeftoverInstallers(std::string_view payload) {
    std::vector<std::string> removed;
    // An empty payload would match every empty syslinux.exe, so nothing is searched for then.
    if (payload.empty()) return removed;
    // No "insert a disk" box for an empty card reader.
    const UINT previous_mode = ::SetErrorMode(SEM_FAILCRITICALERRORS);
    const DWORD drives = ::GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Bit 0 of the mask is A: and bit 25 is Z:; for example, a mask of 0x0C holds only C: and
        // D:.
        if ((drives & (1u << (letter - 'A'))) == 0) continue;
        const std::string root{letter, ':', '\\'};
        const UINT type = ::GetDriveTypeA(root.c_str());
        if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED) continue;
        const std::string path = root + "syslinux.exe";
        if (HoldsExactly(path, payload) && ::DeleteFileA(path.c_str())) removed.push_back(path);
    }
    ::SetErrorMode(previous_mode);
    return removed;
}

}  // namespace brinlo::win32
