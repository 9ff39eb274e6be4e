/*
 * Helpers the Windows tests share: scoped changes to an environment variable or the current folder
 * that put back what was there, a sample source tree with the sorted list of files a prepared
 * drive should then hold, reading resources the test program carries, parsing key=value records,
 * and listing or clearing folders through FindFirstFileW. SystemXcopyGate replaces the system's
 * xcopy.exe with a carried gate program for the life of the object, and its destructor puts the
 * system's file back.
 */
#include "tests/win32/test_support.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "tests/support/kernel_image.h"

namespace brinlo::test {
namespace fs = std::filesystem;

// The first call without a buffer returns the size including the terminator, and zero is taken as
// not set; the second call returns the length without it, so the resize drops the terminator.
std::optional<std::string> EnvValue(const char* name) {
    const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::string value(size, '\0');
    value.resize(GetEnvironmentVariableA(name, value.data(), size));
    return value;
}

// The previous value is read before the new one is set, so the destructor can restore it, or
// remove the variable when there was none.
ScopedEnv::ScopedEnv(const char* name, const std::string& value)
    : name_(name), previous_(EnvValue(name)) {
    SetEnvironmentVariableA(name, value.c_str());
}

ScopedEnv::~ScopedEnv() {
    // Passing nullptr as the value removes the variable.
    SetEnvironmentVariableA(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
}

// The old folder is recorded before changing; fs::current_path(dir) throws when dir cannot be
// entered, so no object exists to restore anything.
ScopedCurrentDir::ScopedCurrentDir(const fs::path& dir) : previous_(fs::current_path()) {
    fs::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
    std::error_code ignored;
    // The error-code form keeps the destructor from throwing if the old folder is gone.
    fs::current_path(previous_, ignored);
}

// The config names the kernel under /els/linux/images, the initrd starts with the two gzip magic
// bytes (length 9 keeps them with the text), one file has a Chinese name, and the kernel file
// carries a header from MakeKernelHeader.
void MakeSourceTree(const fs::path& root) {
    WriteAll(
        root / "isolinux" / "isolinux.cfg",
        "DEFAULT brinlo\nMENU TITLE Brinlo\nLABEL brinlo\n  KERNEL /els/linux/images/vmlinuz\n");
    WriteAll(root / "isolinux" / "initrd.gz", std::string("\x1f\x8b initrd", 9));
    WriteAll(root / "isolinux" / "menu.c32", "menu module");
    WriteAll(root / "isolinux" / "help" / "f1.txt", "help");
    WriteAll(root / "server" / "repo" / "pool" / "a.rpm", "package a");
    WriteAll(root / "server" / L"说明.txt", "chinese name");
    WriteAll(root / "linux" / "images" / "vmlinuz", MakeKernelHeader(true));
}

// Already in byte order, so it compares directly with FilesUnder; linux and server land under
// els/, initrd.gz and menu.c32 appear both under isolinux and at the root, and ldlinux.sys and
// syslinux.cfg are added.
std::vector<std::string> PreparedDriveFiles() {
    return {"els/linux/images/vmlinuz",
            "els/server/repo/pool/a.rpm",
            "els/server/说明.txt",
            "initrd.gz",
            "isolinux/help/f1.txt",
            "isolinux/initrd.gz",
            "isolinux/isolinux.cfg",
            "isolinux/menu.c32",
            "ldlinux.sys",
            "menu.c32",
            "syslinux.cfg"};
}

std::string CarriedInstaller() {
    // The null module means the test executable itself; a missing resource throws rather than
    // returning empty, so it cannot pass as two empty strings matching.
    HRSRC info = FindResourceA(nullptr, "SYSLINUX", "EXEFILE");
    if (info == nullptr) throw std::runtime_error("the test program carries no installer");
    const void* data = LockResource(LoadResource(nullptr, info));
    return std::string(static_cast<const char*>(data), SizeofResource(nullptr, info));
}

// Each line is split at its first '=', so values may hold '='; lines without one are skipped, a
// repeated key keeps its last value, and an unreadable file gives an empty map.
std::map<std::string, std::string> ReadRecord(const fs::path& log) {
    std::map<std::string, std::string> record;
    std::ifstream in(log, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the CR of a CRLF line end so values compare without it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto equals = line.find('=');
        if (equals != std::string::npos) record[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return record;
}

namespace {

// Calls `visit(name, is_folder)` for each entry of `dir`, without "." and "..".
template <typename Visit>
void ForEachEntry(const fs::path& dir, Visit visit) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((dir / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // ERROR_FILE_NOT_FOUND means nothing matched, so nothing is visited; any other failure
        // throws.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return;
        throw std::runtime_error("cannot list " + dir.string());
    }
    do {
        const std::wstring name = found.cFileName;
        // A continue in a do-while jumps to the condition, so the next entry is still fetched.
        if (name == L"." || name == L"..") continue;
        visit(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Recurses into folders and records only files, as '/'-separated UTF-8 paths relative to root;
// empty folders leave no entry.
void CollectFiles(const fs::path& root, const fs::path& relative, std::vector<std::string>& out) {
    ForEachEntry(root / relative, [&](const std::wstring& name, bool is_folder) {
        const fs::path child = relative / name;
        if (is_folder) {
            CollectFiles(root, child, out);
        } else {
            const std::u8string utf8 = child.generic_u8string();
            out.emplace_back(utf8.begin(), utf8.end());
        }
    });
}

}  // namespace

std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> files;
    CollectFiles(root, fs::path(), files);
    // The order of a find is not fixed, so the list is sorted to compare with PreparedDriveFiles.
    std::sort(files.begin(), files.end());
    return files;
}

// The trailing backslash makes the listing cover the drive's root rather than the drive's current
// folder.
void ClearScratchDrive() { ClearFolder(std::string(kScratchDrive) + "\\"); }

// Entries are gathered first and removed only after the search handle is closed, so nothing
// changes under a running listing; the root itself stays.
void ClearFolder(const fs::path& root) {
    std::vector<fs::path> entries;
    ForEachEntry(root, [&](const std::wstring& name, bool) { entries.push_back(root / name); });
    for (const fs::path& entry : entries) fs::remove_all(entry);
}

std::string UnusedDrive() {
    const DWORD used = GetLogicalDrives();
    // Tries Y down to E; bit n of the mask stands for letter 'A' plus n, so Y is bit 24, and it
    // throws when every letter from E to Y is in use.
    for (char letter = 'Y'; letter > 'D'; --letter) {
        if ((used & (1u << (letter - 'A'))) == 0) return std::string{letter, ':'};
    }
    throw std::runtime_error("no unused drive letter");
}

// Wine's own key: which DLLs and programs it runs from their files.
constexpr const wchar_t* kOverrides = L"Software\\Wine\\DllOverrides";

// Order matters: the system xcopy is first copied under records/system, then overwritten by the
// gate read from the test's resources; the gate gets the records folder and the kept xcopy through
// two environment variables, and the DllOverrides value "native" has Wine run the file on disk
// instead of its builtin.
SystemXcopyGate::SystemXcopyGate(const fs::path& records) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    system_xcopy_ = fs::path(system) / "xcopy.exe";
    kept_ = records / "system" / "xcopy.exe";
    fs::create_directories(kept_.parent_path());
    fs::copy_file(system_xcopy_, kept_, fs::copy_options::overwrite_existing);
    HRSRC info = FindResourceA(nullptr, "GATE", "EXEFILE");
    if (info == nullptr) throw std::runtime_error("the test program carries no xcopy gate");
    const void* data = LockResource(LoadResource(nullptr, info));
    WriteAll(system_xcopy_,
             std::string(static_cast<const char*>(data), SizeofResource(nullptr, info)));
    // Held in optionals so the ScopedEnv objects restore the previous values when the gate is
    // destroyed.
    gate_dir_.emplace("BRINLO_GATE_DIR", records.string());
    real_xcopy_.emplace("BRINLO_GATE_XCOPY", kept_.string());
    const wchar_t native[] = L"native";
    RegSetKeyValueW(HKEY_CURRENT_USER, kOverrides, L"xcopy.exe", REG_SZ, native, sizeof native);
}

SystemXcopyGate::~SystemXcopyGate() {
    // Undone in reverse: the override value goes first, then the kept copy is written back over
    // the gate.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kOverrides, L"xcopy.exe");
    // The system's copy back; libstdc++'s copy_file cannot overwrite it
    // under mingw, so the system's own call does it.
    CopyFileW(kept_.c_str(), system_xcopy_.c_str(), FALSE);
}

}  // namespace brinlo::test
