/*
 * Finds the system's cmd.exe and looks for files that cmd would run in place of xcopy.
 * SystemCommandInterpreter builds cmd's path from the system folder, and RunSystemCommand hands
 * the step's line to ExecuteAndWait with that path, returning -1 when no path could be built.
 * CommandStandIn tries the command name with each of CommandExtensions in one folder.
 * CheckNoStandInCommands runs it over the program's folder and the current folder, each looked at
 * once, and words the first hit with the caller's message.
 */
#include "win32/system_commands.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "core/text_format.h"
#include "win32/execute_and_wait.h"
#include "win32/program_folder.h"
#include "win32/utf8.h"
#include "win32/win32_texts.h"

namespace brinlo::win32 {
namespace {

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

// The first call asks for the size including the terminator and the second fills the buffer. If
// the value grew between the calls, the second returns a size no smaller than the buffer and the
// result becomes empty rather than cut short; an unset variable gives size 0 and so empty as well.
std::wstring Variable(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

// Same two-call pattern as Variable: a folder that changed length between the calls gives an empty
// result.
std::wstring CurrentFolder() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring folder(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
    folder.resize(length < size ? length : 0);
    return folder;
}

// Adds a backslash only when the folder lacks one, so "C:\" and "x" give "C:\x", not "C:\\x".
std::wstring Joined(const std::wstring& folder, std::wstring_view name) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\') path.push_back(L'\\');
    return path.append(name);
}

// Trailing backslashes are dropped except on a three-character root, and case is ignored, so
// "C:\tree\" and "c:\TREE" match while "C:\" keeps its backslash.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
    const auto trimmed = [](std::wstring path) {
        while (path.size() > 3 && path.back() == L'\\') path.pop_back();
        return Lower(path);
    };
    return trimmed(a) == trimmed(b);
}

}  // namespace

std::wstring SystemCommandInterpreter() {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    // A result above the buffer is the size the path would need; that case gets
    // ERROR_FILENAME_EXCED_RANGE so the caller has a reason, while a result of 0 keeps the
    // system's own error.
    if (length == 0 || length > MAX_PATH) {
        if (length > MAX_PATH) ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return {};
    }
    return Joined(std::wstring(folder, length), L"cmd.exe");
}

int RunSystemCommand(std::string_view command_line, bool visible, const StopSignal* stop,
                     const std::function<void()>& tick) {
    const std::wstring interpreter = SystemCommandInterpreter();
    if (interpreter.empty()) return -1;
    return ExecuteAndWait(interpreter, command_line, visible, stop, tick);
}

std::vector<std::wstring> CommandExtensions() {
    // The four fixed extensions come first, so they are tried before anything PATHEXT adds.
    std::vector<std::wstring> extensions{L".exe", L".com", L".bat", L".cmd"};
    const std::wstring listed = Variable(L"PATHEXT");
    std::size_t at = 0;
    // The `<=` lets the piece after the last ';' be read too: find gives npos, which is clamped to
    // the size, and `at` then passes the size. For ".EXE; .PY", ".exe" is already listed and ".py"
    // is added; an empty PATHEXT yields one empty piece, which is skipped.
    while (at <= listed.size()) {
        const std::size_t end = std::min(listed.find(L';', at), listed.size());
        std::wstring extension = Lower(listed.substr(at, end - at));
        while (!extension.empty() && extension.back() == L' ') extension.pop_back();
        while (!extension.empty() && extension.front() == L' ') extension.erase(0, 1);
        if (extension.size() > 1 && extension.front() == L'.' &&
            std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
            extensions.push_back(extension);
        }
        at = end + 1;
    }
    return extensions;
}

std::optional<std::wstring> CommandStandIn(const std::wstring& folder, std::wstring_view command) {
    for (const std::wstring& extension : CommandExtensions()) {
        const std::wstring path = Joined(folder, std::wstring(command) + extension);
        WIN32_FIND_DATAW found;
        // The match ignores case, and cFileName gives the name as the folder stores it, which is
        // what the message shows.
        HANDLE search = ::FindFirstFileW(path.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        ::FindClose(search);
        // A folder of that name is nothing cmd would run.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return found.cFileName;
    }
    return std::nullopt;
}

std::expected<void, std::string> CheckNoStandInCommands(std::string_view message) {
    std::vector<std::wstring> folders;
    // The program's folder and the current folder are often the same one, so a second copy by
    // SameFolder is dropped, as is any folder that could not be read.
    for (std::wstring folder : {ProgramFolder(), CurrentFolder()}) {
        if (folder.empty()) continue;
        const bool seen = std::any_of(folders.begin(), folders.end(),
                                      [&](const std::wstring& f) { return SameFolder(f, folder); });
        if (!seen) folders.push_back(std::move(folder));
    }
    for (const std::wstring& folder : folders) {
        if (const auto file = CommandStandIn(folder, L"xcopy")) {
            return std::unexpected(FormatText(
                message,
                {{"folder", Narrow(folder)}, {"file", Narrow(*file)}, {"command", "xcopy"}}));
        }
    }
    return {};
}

}  // namespace brinlo::win32
