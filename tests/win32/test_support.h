// Helpers of the Windows tests: the environment, the current folder, the
// stand-in installer and its record, the scratch drive.
#pragma once

#include <windows.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_files.h"

namespace brinlo::test {

// The drive the test runner maps to an empty scratch folder.
inline constexpr const char* kScratchDrive = "R:";

// Sets an environment variable for the lifetime of the object, then puts
// back what was there (or nothing).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// The variable's value, or nothing when it is not set.
std::optional<std::string> EnvValue(const char* name);

// Makes `dir` the current directory for the lifetime of the object.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::filesystem::path& dir);
    ~ScopedCurrentDir();
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

private:
    std::filesystem::path previous_;
};

// A small Brinlo source tree under `root`, with subfolders and a Chinese
// file name.
void MakeSourceTree(const std::filesystem::path& root);

// The files a run over that tree leaves on the drive, as FilesUnder
// lists them.
std::vector<std::string> PreparedDriveFiles();

// The stand-in installer's bytes as the test program carries them.
std::string CarriedInstaller();

// The stand-in's record: key=value lines, the last value of a key wins.
std::map<std::string, std::string> ReadRecord(const std::filesystem::path& log);

// Every file under `root`, as sorted '/'-separated UTF-8 paths relative to
// it. Unlike std::filesystem, this takes an empty drive root, which the
// system reports as "file not found" rather than as an empty listing.
std::vector<std::string> FilesUnder(const std::filesystem::path& root);

// Removes everything on the scratch drive.
void ClearScratchDrive();
// Removes everything inside `root`, also a drive root, leaving it there.
void ClearFolder(const std::filesystem::path& root);

// A drive letter with nothing behind it, e.g. "K:".
std::string UnusedDrive();

// The test program's xcopy gate (resource "gate") in place of the system's
// xcopy.exe for the lifetime of the object, holding the first copy folder
// step until `records`\release appears (see xcopy_gate.cpp); puts the
// system's back afterwards.
class SystemXcopyGate {
public:
    explicit SystemXcopyGate(const std::filesystem::path& records);
    ~SystemXcopyGate();
    SystemXcopyGate(const SystemXcopyGate&) = delete;
    SystemXcopyGate& operator=(const SystemXcopyGate&) = delete;

private:
    std::filesystem::path system_xcopy_;
    std::filesystem::path kept_;
    std::optional<ScopedEnv> gate_dir_;
    std::optional<ScopedEnv> real_xcopy_;
};

}  // namespace brinlo::test
