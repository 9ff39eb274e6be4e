#include "win32/execute_and_wait.h"

#include <windows.h>

#include <string>

#include "win32/child_environment.h"
#include "win32/scoped_handles.h"
#include "win32/utf8.h"
#include "win32/wait_with_messages.h"

namespace brinlo::win32 {
namespace {

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// "X:\..." or "\\server\...": a path that CreateProcess takes as it stands
// rather than resolving it against the current directory.
bool IsFullPath(std::wstring_view path) {
    if (path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == L':' && path[2] == L'\\') {
        return true;
    }
    return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
}

}  // namespace

int ExecuteAndWait(std::wstring_view application, std::string_view command_line, bool visible,
                   const StopSignal* stop, const std::function<void()>& tick) {
    if (!IsFullPath(application)) {
        ::SetLastError(ERROR_BAD_PATHNAME);
        return -1;
    }
    if (command_line.size() > kMaxCommandLine) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return -1;
    }
    const std::wstring program(application);
    // CreateProcessW may write into the command line, so it gets a copy.
    std::wstring line = Widen(command_line);
    std::wstring environment = ChildEnvironment();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    // A visible child comes up without taking the keyboard: when its console
    // closes, the window that asked stays in front, and so do its boxes.
    startup.wShowWindow = static_cast<WORD>(visible ? SW_SHOWNOACTIVATE : SW_HIDE);

    // Every process of the step belongs to one job, which ends them all
    // when its handle closes, however this function is left.
    UniqueHandle job{::CreateJobObjectW(nullptr, nullptr)};
    if (!job.valid()) return -1;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)) {
        return -1;
    }

    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_CONSOLE | CREATE_SUSPENDED | NORMAL_PRIORITY_CLASS |
                              CREATE_UNICODE_ENVIRONMENT,
                          environment.data(), nullptr, &startup, &info)) {
        return -1;
    }
    const UniqueHandle process{info.hProcess};
    const UniqueHandle thread{info.hThread};
    // Suspended until it is in the job, so nothing it starts escapes.
    if (!::AssignProcessToJobObject(job.get(), process.get())) {
        const DWORD error = ::GetLastError();
        ::TerminateProcess(process.get(), kStoppedExit);
        ::SetLastError(error);
        return -1;
    }
    ::ResumeThread(thread.get());

    if (stop != nullptr) {
        const HANDLE objects[] = {process.get(), stop->event()};
        for (;;) {
            const DWORD woke = ::WaitForMultipleObjects(2, objects, FALSE, tick ? 1000 : INFINITE);
            if (woke == WAIT_TIMEOUT) {
                tick();
                continue;
            }
            if (woke == WAIT_OBJECT_0 + 1) {
                ::TerminateJobObject(job.get(), kStoppedExit);
                ::WaitForSingleObject(process.get(), INFINITE);
            } else if (woke != WAIT_OBJECT_0) {
                return -1;
            }
            break;
        }
    } else if (WaitWithMessages(process.get()) != WAIT_OBJECT_0) {
        return -1;
    }
    DWORD exit_code = 0;
    if (!::GetExitCodeProcess(process.get(), &exit_code)) return -1;
    return static_cast<int>(exit_code);
}

}  // namespace brinlo::win32
