/*
 * Answers what a path on the drive holds through GetFileAttributesExW, reporting folders at size
 * 0. DriveLookup caches each answer by drive path and, before asking the system, checks the cached
 * parent: when that parent is known to be missing or to be a file, the child is recorded as
 * missing without a system call. The shortcut applies only when a parent was looked up before its
 * child. ReadDriveSpace takes the cluster size from one call and the bytes available to this user
 * from another.
 */
#include "win32/drive_contents.h"

#include <windows.h>

#include "win32/system_error.h"
#include "win32/utf8.h"
#include "win32/windows_command_line.h"

namespace brinlo::win32 {

std::optional<FoundEntry> FindOnDrive(const DriveDesignation& drive,
                                      const std::string& drive_path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::wstring path = Widen(WindowsPath(drive, drive_path));
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The size comes in two 32-bit halves; a high half of 1 and a low half of 16 give 4294967312.
    const std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return FoundEntry{folder, folder ? 0 : size};
}

const DriveLookup::Seen& DriveLookup::Look(const std::string& drive_path) {
    // Answers are handed out as references into seen_; an unordered_map keeps them valid as later
    // entries are added.
    if (const auto known = seen_.find(drive_path); known != seen_.end()) return known->second;
    Seen seen;
    const std::size_t slash = drive_path.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : drive_path.substr(0, slash);
    // A top-level path such as "/els" has parent "" and is always asked of the system, as is any
    // path whose parent was not looked up yet.
    const auto parent_seen = parent.empty() ? seen_.end() : seen_.find(parent);
    const bool parent_missing = parent_seen != seen_.end() &&
                                (!parent_seen->second.exists || !parent_seen->second.entry.folder);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::wstring path = Widen(WindowsPath(drive_, drive_path));
    if (!parent_missing && ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        // The last-write time packs the two FILETIME halves the same way as the size.
        seen = {true, FoundEntry{folder, folder ? 0 : size},
                (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                    data.ftLastWriteTime.dwLowDateTime};
    }
    return seen_.emplace(drive_path, seen).first->second;
}

std::optional<FoundEntry> DriveLookup::Find(const std::string& drive_path) {
    const Seen& seen = Look(drive_path);
    if (!seen.exists) return std::nullopt;
    return seen.entry;
}

std::optional<std::uint64_t> DriveLookup::LastWriteTime(const std::string& drive_path) {
    const Seen& seen = Look(drive_path);
    if (!seen.exists || seen.entry.folder) return std::nullopt;
    return seen.written;
}

EntryKind KindOnDrive(const DriveDesignation& drive, const std::string& drive_path) {
    const auto found = FindOnDrive(drive, drive_path);
    if (!found) return EntryKind::kNone;
    return found->folder ? EntryKind::kFolder : EntryKind::kFile;
}

std::expected<DriveSpace, std::string> ReadDriveSpace(const DriveDesignation& drive) {
    const std::wstring root = Widen(drive.root());
    DWORD sectors_per_cluster = 0;
    DWORD bytes_per_sector = 0;
    DWORD free_clusters = 0;
    DWORD total_clusters = 0;
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceW(root.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                             &total_clusters) ||
        !::GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr)) {
        return std::unexpected(SystemReason());
    }
    return DriveSpace{static_cast<std::uint32_t>(sectors_per_cluster * bytes_per_sector),
                      available.QuadPart};
}

}  // namespace brinlo::win32
