/*
 * Writes files, reads files and makes folders with direct Win32 calls, returning each failure as
 * the system's code. WriteWholeFile replaces the file, writes in pieces until every byte is taken,
 * then flushes and closes it, checking each result. ReadWholeFile sizes its buffer from the file's
 * reported length and stops early if the file turns out shorter. EnsureFolder accepts a folder
 * that already exists.
 */
#include "win32/whole_file.h"

#include <algorithm>
#include <limits>

#include "win32/scoped_handles.h"

namespace brinlo::win32 {

std::expected<void, DWORD> WriteWholeFile(const std::wstring& path, std::string_view bytes) {
    // Share mode 0: while the file is being written, no other open of it succeeds.
    UniqueHandle file{::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) return std::unexpected(::GetLastError());
    while (!bytes.empty()) {
        // Each WriteFile call takes at most half the DWORD range, so a string_view over 4 GiB is
        // written in several calls and the chunk size never wraps.
        const DWORD chunk = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max() / 2));
        DWORD wrote = 0;
        if (!::WriteFile(file.get(), bytes.data(), chunk, &wrote, nullptr)) {
            return std::unexpected(::GetLastError());
        }
        // A write that takes no bytes would loop forever, so it is reported as a write fault.
        if (wrote == 0) return std::unexpected(static_cast<DWORD>(ERROR_WRITE_FAULT));
        bytes.remove_prefix(wrote);
    }
    // A removable drive may report a failed write only here.
    if (!::FlushFileBuffers(file.get())) return std::unexpected(::GetLastError());
    // The close is checked too, as the last point where the system can report a failed write.
    if (!file.close()) return std::unexpected(::GetLastError());
    return {};
}

std::expected<std::string, DWORD> ReadWholeFile(const std::wstring& path) {
    // FILE_SHARE_READ lets others read the file while it is open here, but not write it.
    UniqueHandle file{::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) return std::unexpected(::GetLastError());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return std::unexpected(::GetLastError());
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(bytes.size() - done);
        if (!::ReadFile(file.get(), bytes.data() + done, want, &got, nullptr)) {
            return std::unexpected(::GetLastError());
        }
        if (got == 0) break;  // shorter than it said: the caller compares
        done += got;
    }
    // Trims the buffer to what was actually read when the file proved shorter than its size.
    bytes.resize(done);
    return bytes;
}

std::expected<void, DWORD> EnsureFolder(const std::wstring& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr)) return {};
    const DWORD error = ::GetLastError();
    // ERROR_ALREADY_EXISTS also comes back when a file has that name, so the attributes decide: a
    // folder is success, and anything else returns the original error.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    return std::unexpected(error);
}

}  // namespace brinlo::win32
