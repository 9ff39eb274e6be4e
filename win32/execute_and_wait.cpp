#include "win32/execute_and_wait.h"

#include <windows.h>

#include <cstring>

#include "win32/scoped_handles.h"

namespace brinlo::win32 {

int ExecuteAndWait(std::string_view command_line, bool visible) {
    // CreateProcessA may write into the command line, so it gets a copy.
    char buffer[kMaxCommandLine + 1];
    if (command_line.size() > kMaxCommandLine) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return -1;
    }
    std::memcpy(buffer, command_line.data(), command_line.size());
    buffer[command_line.size()] = '\0';

    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = visible ? SW_SHOWNORMAL : SW_HIDE;

    PROCESS_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    if (!::CreateProcessA(nullptr, buffer, nullptr, nullptr, FALSE,
                          CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                          &info)) {
        return -1;
    }
    const UniqueHandle process{info.hProcess};
    const UniqueHandle thread{info.hThread};

    ::WaitForSingleObject(process.get(), INFINITE);
    DWORD exit_code = 0;
    if (!::GetExitCodeProcess(process.get(), &exit_code)) return -1;
    return static_cast<int>(exit_code);
}

}  // namespace brinlo::win32
