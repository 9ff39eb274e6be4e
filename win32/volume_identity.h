// What a drive letter or a folder stands for, whatever it is called: two
// letters can name one volume or folder (subst, a mapped share, Wine's
// drive links), so locks and overlap checks go by identity, not by name.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "win32/drive_designation.h"

namespace brinlo::win32 {

// A folder as the file system knows it: its volume's serial number and its
// file index on that volume.
struct FolderIdentity {
    DWORD volume_serial = 0;
    std::uint64_t file_index = 0;
    bool operator==(const FolderIdentity&) const = default;
};

// The identity of the folder at `path`; nothing when it cannot be opened.
std::optional<FolderIdentity> IdentityOf(const std::wstring& path);

// The final path of the drive's root as the system resolves it: its volume
// GUID path ("\\?\Volume{...}\", with the folder a subst'd letter stands
// for), or, where there is none (a network share), its final DOS path; in
// lower case. Empty when the root cannot be opened.
std::wstring VolumeKey(const DriveDesignation& drive);

// The final DOS path of the folder at `path` ("C:\tree", no "\\?\"), or
// `path` itself when the system cannot say.
std::wstring FinalFolderPath(const std::wstring& path);

}  // namespace brinlo::win32
