/*
 * Derives the executable's folder from its module path, and can make that folder the current
 * directory.
 */
#include "win32/program_folder.h"

#include <windows.h>

namespace brinlo::win32 {

std::wstring ProgramFolder() {
    // Paths may be longer than MAX_PATH; grow until the whole name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A length equal to the buffer size means the name was cut off, so the buffer doubles:
        // 260, 520, 1040 characters.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) {
        ::SetLastError(ERROR_BAD_PATHNAME);
        return {};
    }
    // For "D:\app.exe" the slash sits at index 2, so "D:\" is kept.
    const bool root = slash == 2 && path[1] == L':';
    path.resize(root ? slash + 1 : slash);
    return path;
}

bool EnterProgramFolder() {
    const std::wstring folder = ProgramFolder();
    return !folder.empty() && ::SetCurrentDirectoryW(folder.c_str()) != FALSE;
}

}  // namespace brinlo::win32
