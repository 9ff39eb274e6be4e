// Holds a copy step open for the tests that look at the window while one
// runs. The children look for programs in the system's folders only, so
// the test puts it there, in place of the system's xcopy.exe, and tells
// Wine to run that file rather than its built-in xcopy (the value
// xcopy.exe=native under HKCU\Software\Wine\DllOverrides, which is Wine's):
//
//   BRINLO_GATE_DIR    the first time, it writes "entered" there, holding
//                      its process id, and waits until "release" appears
//   BRINLO_GATE_XCOPY  the system's own xcopy, kept elsewhere under its name
//
// Once entered it takes the override away again, so Wine runs its built-in
// xcopy for the kept file and for every later step; then it runs that
// xcopy with its own arguments, in the same console, and ends with that
// xcopy's exit code.
#include <windows.h>

#include <string>

namespace {

std::wstring Env(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return (length > 0 && length < MAX_PATH) ? std::wstring(value, length) : std::wstring();
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Waits for the test; a first caller marks that it is inside a step.
void Gate(const std::wstring& folder) {
    if (folder.empty() || Exists(folder + L"\\entered")) return;
    HANDLE marker = CreateFileW((folder + L"\\entered").c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE) return;
    // Its process id, so a test can tell when it has ended.
    const std::string id = std::to_string(GetCurrentProcessId());
    DWORD written = 0;
    WriteFile(marker, id.data(), static_cast<DWORD>(id.size()), &written, nullptr);
    CloseHandle(marker);
    while (!Exists(folder + L"\\release")) Sleep(20);
}

// The arguments after the program's own name on the command line.
std::wstring Arguments() {
    const wchar_t* line = GetCommandLineW();
    bool quoted = false;
    while (*line != L'\0' && (quoted || (*line != L' ' && *line != L'\t'))) {
        if (*line == L'"') quoted = !quoted;
        ++line;
    }
    return line;
}

}  // namespace

int main() {
    Gate(Env(L"BRINLO_GATE_DIR"));
    RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", L"xcopy.exe");
    const std::wstring xcopy = Env(L"BRINLO_GATE_XCOPY");
    if (xcopy.empty()) return 99;
    std::wstring line = L"xcopy" + Arguments();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(xcopy.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
        return 98;
    }
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    return static_cast<int>(code);
}
