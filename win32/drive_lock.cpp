#include "win32/drive_lock.h"

#include <windows.h>

#include "core/text_format.h"
#include "win32/system_error.h"
#include "win32/utf8.h"
#include "win32/win32_texts.h"

namespace brinlo::win32 {
namespace {

// Global\ reaches instances in other sessions; without the right to make
// global objects, the session's own namespace is the next best.
UniqueHandle OpenDriveMutex(const DriveDesignation& drive) {
    // One name per drive, whatever the case the user typed its letter in.
    std::string key = drive.text().substr(0, 1);
    if (key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 'a' + 'A');
    const std::wstring name = L"BrinloUsb.Drive." + Widen(key);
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
