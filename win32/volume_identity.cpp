/*
 * Names a folder or a drive's root by what the file system resolves it to. Each function opens the
 * folder through OpenFolder and closes it when the UniqueHandle leaves scope. IdentityOf reads the
 * folder's volume serial and file index, VolumeKey asks for the final path by volume GUID and
 * falls back to the DOS form, and FinalFolderPath gives the DOS form with the "\\?\" prefix taken
 * off.
 */
#include "win32/volume_identity.h"

#include <algorithm>
#include <cwctype>

#include "win32/scoped_handles.h"
#include "win32/utf8.h"

namespace brinlo::win32 {
namespace {

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all.
UniqueHandle OpenFolder(const std::wstring& path) {
    // No access rights at all: enough to ask who it is, and no program that
    // holds the folder is kept from anything.
    return UniqueHandle{::CreateFileW(path.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
}

// At most two tries. When MAX_PATH is too small, the call returns the size needed including its
// NUL and the buffer grows to that size; a path that grew again before the second call gives an
// empty result.
std::wstring FinalPath(HANDLE folder, DWORD flags) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(folder, path.data(),
                                                         static_cast<DWORD>(path.size()), flags);
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length + 1);
    }
    return {};
}

}  // namespace

std::optional<FolderIdentity> IdentityOf(const std::wstring& path) {
    const UniqueHandle folder = OpenFolder(path);
    if (!folder.valid()) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(folder.get(), &info)) return std::nullopt;
    // The high and low halves of the file index form one 64-bit number.
    return FolderIdentity{info.dwVolumeSerialNumber,
                          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::wstring VolumeKey(const DriveDesignation& drive) {
    const UniqueHandle root = OpenFolder(Widen(drive.root()));
    if (!root.valid()) return {};
    std::wstring key = FinalPath(root.get(), VOLUME_NAME_GUID);
    // No GUID path (as for a network share), so the DOS form serves as the key.
    if (key.empty()) key = FinalPath(root.get(), VOLUME_NAME_DOS);
    // Lowercased so that one volume spelled in different case gives one key.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return key;
}

std::wstring FinalFolderPath(const std::wstring& path) {
    const UniqueHandle folder = OpenFolder(path);
    std::wstring final_path = folder.valid() ? FinalPath(folder.get(), VOLUME_NAME_DOS) : L"";
    if (final_path.empty()) return path;
    // "\\?\UNC\server\share" is cut at its seventh character to "\server\share", and the added
    // backslash restores "\\server\share".
    if (final_path.starts_with(L"\\\\?\\UNC\\")) return L"\\" + final_path.substr(7);
    // "\\?\C:\tree" becomes "C:\tree".
    if (final_path.starts_with(L"\\\\?\\")) return final_path.substr(4);
    return final_path;
}

}  // namespace brinlo::win32
