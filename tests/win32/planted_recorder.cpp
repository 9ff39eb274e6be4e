// Stands for a program planted beside Project1.exe (a cmd.exe or an
// xcopy.exe in a download folder): it must never run. If it does, it
// writes down how it was started to BRINLO_PLANTED_LOG and ends with 0,
// as a stand-in that fakes success would.
#include <windows.h>

#include <cstdio>

int main() {
    char log_path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("BRINLO_PLANTED_LOG", log_path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    if (std::FILE* log = std::fopen(log_path, "ab")) {
        std::fprintf(log, "ran=%s|%s\n", module, GetCommandLineA());
        std::fclose(log);
    }
    return 0;
}
