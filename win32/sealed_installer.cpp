/*
 * Writes the carried installer to the drive and closes the write handle. It then reopens the file
 * read-only, with sharing that admits only readers, and keeps that handle as the seal.
 * CheckUnchanged compares the size and bytes read through the seal with the payload. Remove closes
 * the seal and deletes the file, and the destructor calls it. Write runs the check once before
 * handing the object out, so a caller gets either a sealed, matching file or an error.
 */
#include "win32/sealed_installer.h"

#include <windows.h>

#include "core/text_format.h"
#include "win32/system_error.h"
#include "win32/utf8.h"
#include "win32/win32_texts.h"

namespace brinlo::win32 {
namespace {

std::string NotWritten(const std::string& path, DWORD error) {
    return WithSystemReason(FormatText(texts::kInstallerNotWritten, {{"path", path}}), error);
}

// One WriteFile call; a short count without an error becomes a disk-full error so that the caller
// has a reason.
bool WriteWhole(HANDLE file, std::string_view bytes) {
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
        return false;
    }
    if (written != bytes.size()) {
        ::SetLastError(ERROR_HANDLE_DISK_FULL);
        return false;
    }
    return true;
}

}  // namespace

std::expected<SealedInstaller, std::string> SealedInstaller::Write(const std::string& path,
                                                                   std::string_view payload) {
    const std::wstring wide = Widen(path);
    {
        UniqueHandle file{::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (!file.valid()) return std::unexpected(NotWritten(path, ::GetLastError()));
        if (!WriteWhole(file.get(), payload) || !file.close()) {
            // The error is saved first because DeleteFileW may change GetLastError().
            const DWORD error = ::GetLastError();
            // A write that broke off halfway must not leave a truncated program.
            ::DeleteFileW(wide.c_str());
            return std::unexpected(NotWritten(path, error));
        }
    }
    // Sharing for reading only: the installer can still be started, but not
    // changed. Whatever happened between the write and this open, the
    // comparison through this handle sees it.
    UniqueHandle seal{::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!seal.valid()) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(wide.c_str());
        return std::unexpected(NotWritten(path, error));
    }
    SealedInstaller installer{path, payload, std::move(seal)};
    // On a failed check, installer goes out of scope and its destructor deletes the file, so
    // nothing is left behind.
    if (auto same = installer.CheckUnchanged(); !same) return std::unexpected(same.error());
    return installer;
}

std::expected<void, std::string> SealedInstaller::CheckUnchanged() const {
    const auto changed = [&] {
        return std::unexpected(FormatText(texts::kInstallerChanged, {{"path", path_}}));
    };
    LARGE_INTEGER size{};
    LARGE_INTEGER start{};
    // The pointer is rewound because each check reads the whole file from the start through the
    // same handle.
    if (!seal_.valid() || !::GetFileSizeEx(seal_.get(), &size) ||
        !::SetFilePointerEx(seal_.get(), start, nullptr, FILE_BEGIN)) {
        return std::unexpected(WithSystemReason(
            FormatText(texts::kInstallerUnreadable, {{"path", path_}}), ::GetLastError()));
    }
    if (static_cast<std::uint64_t>(size.QuadPart) != payload_.size()) return changed();
    std::string bytes(payload_.size(), '\0');
    DWORD read = 0;
    if (!::ReadFile(seal_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
        return std::unexpected(WithSystemReason(
            FormatText(texts::kInstallerUnreadable, {{"path", path_}}), ::GetLastError()));
    }
    if (read != bytes.size() || bytes != payload_) return changed();
    return {};
}

void SealedInstaller::Remove() {
    if (!seal_.valid()) return;
    seal_.reset();
    ::DeleteFileW(Widen(path_).c_str());
}

}  // namespace brinlo::win32
