#include "win32/drive_lock.h"

#include <windows.h>

#include <cstdint>

#include "core/text_format.h"
#include "win32/system_error.h"
#include "win32/utf8.h"
#include "win32/volume_identity.h"
#include "win32/win32_texts.h"

namespace brinlo::win32 {
namespace {

// FNV-1a, 64 bits: a volume key can be longer than an object name may be.
std::wstring Hashed(const std::wstring& key) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const wchar_t c : key) {
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
    }
    wchar_t text[17] = {};
    for (int i = 15; i >= 0; --i, hash >>= 4) text[i] = L"0123456789abcdef"[hash & 0xF];
    return text;
}

// One name per volume, whichever letter reaches it; the letter (in one
// case) only when the system cannot tell what the letter stands for.
std::wstring MutexName(const DriveDesignation& drive) {
    if (const std::wstring key = VolumeKey(drive); !key.empty()) {
        return L"BrinloUsb.Volume." + Hashed(key);
    }
    std::string letter = drive.text().substr(0, 1);
    if (letter[0] >= 'a' && letter[0] <= 'z') letter[0] = static_cast<char>(letter[0] - 'a' + 'A');
    return L"BrinloUsb.Drive." + Widen(letter);
}

// Global\ reaches instances in other sessions; without the right to make
// global objects, the session's own namespace is the next best.
UniqueHandle OpenDriveMutex(const DriveDesignation& drive) {
    const std::wstring name = MutexName(drive);
    UniqueHandle mutex{::CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str())};
    if (!mutex.valid())
        mutex = UniqueHandle{::CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str())};
    return mutex;
}

}  // namespace

std::expected<DriveLock, std::string> DriveLock::Acquire(const DriveDesignation& drive) {
    UniqueHandle mutex = OpenDriveMutex(drive);
    if (!mutex.valid()) {
        return std::unexpected(WithSystemReason(
            FormatText(texts::kDriveBusy, {{"drive", drive.text()}}), ::GetLastError()));
    }
    const DWORD waited = ::WaitForSingleObject(mutex.get(), 0);
    // An abandoned mutex is one whose holder died: the drive is free again.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        return std::unexpected(FormatText(texts::kDriveBusy, {{"drive", drive.text()}}));
    }
    return DriveLock(std::move(mutex));
}

DriveLock::~DriveLock() {
    if (mutex_.valid()) ::ReleaseMutex(mutex_.get());
}

}  // namespace brinlo::win32
