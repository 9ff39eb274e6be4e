// Stand-in for the SYSLINUX installer, for tests only. It records how it
// was started, creates ldlinux.sys on the drive named by its first
// argument, and ends with the exit code the test asks for.
//
//   BRINLO_STANDIN_LOG   file to append the record to
//   BRINLO_STANDIN_EXIT  exit code (decimal, may be negative); default 0
//   BRINLO_STANDIN_PING  a window (decimal handle) to send WM_NULL to
//                        first, with a second's patience; the record says
//                        whether it answered
//   BRINLO_STANDIN_HOLD_MS  milliseconds to wait, writing nothing, before it
//                        creates ldlinux.sys
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Env(const char* name) {
    char value[1024] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return (length > 0 && length < sizeof value) ? std::string(value, length) : std::string();
}

// "1" when the window answered within a second, "0" when not, "" when
// none was named.
std::string Ping(const std::string& window) {
    if (window.empty()) return "";
    const auto handle =
        reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(window.c_str(), nullptr, 10)));
    DWORD_PTR result = 0;
    const LRESULT answered = SendMessageTimeoutW(handle, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result);
    return answered != 0 ? "1" : "0";
}

void Record(const std::string& log_path, const std::string& ping) {
    if (log_path.empty()) return;
    std::FILE* log = std::fopen(log_path.c_str(), "ab");
    if (log == nullptr) return;
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    std::fprintf(log, "cmdline=%s\nmodule=%s\ncwd=%s\nflags=%lu\nshow=%u\nnodefault=%s\n",
                 GetCommandLineA(), module, cwd, startup.dwFlags,
                 static_cast<unsigned>(startup.wShowWindow),
                 Env("NoDefaultCurrentDirectoryInExePath").c_str());
    if (!ping.empty()) std::fprintf(log, "ping=%s\n", ping.c_str());
    std::fclose(log);
}

void MarkDrive(int argc, char** argv) {
    if (argc < 2) return;
    const std::string drive = argv[1];
    if (drive.size() != 2 || drive[1] != ':') return;
    HANDLE file = CreateFileA((drive + "\\ldlinux.sys").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const char content[] = "stand-in loader\n";
    DWORD written = 0;
    WriteFile(file, content, sizeof content - 1, &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int main(int argc, char** argv) {
    Record(Env("BRINLO_STANDIN_LOG"), Ping(Env("BRINLO_STANDIN_PING")));
    if (const std::string hold = Env("BRINLO_STANDIN_HOLD_MS"); !hold.empty()) {
        Sleep(static_cast<DWORD>(std::strtoul(hold.c_str(), nullptr, 10)));
    }
    MarkDrive(argc, argv);
    const std::string code = Env("BRINLO_STANDIN_EXIT");
    return code.empty() ? 0 : static_cast<int>(std::strtol(code.c_str(), nullptr, 10));
}
