/*
 * Finds other processes that hold given storages open. It walks proc_root's numeric directories
 * and stats every link in each fd directory, comparing what they lead to by identity. Block
 * devices compare by device number and files by file system and inode, so any name for the same
 * storage matches. LastingHoldersOf repeats the scan every 100 ms until no holder is left or 1.5 s
 * have passed, returning the last scan.
 */
#include "linux/device/storage_holders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace brinlo::linux_port {
namespace fs = std::filesystem;
namespace {

// A refused run is gone in milliseconds; a holder still there after this
// means it.
constexpr auto kPatience = std::chrono::milliseconds(1500);
constexpr auto kPoll = std::chrono::milliseconds(100);

// Only a name made wholly of digits is a process; "self" or "12a" give nothing.
std::optional<pid_t> PidOf(const std::string& name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc{} || end != name.data() + name.size()) return std::nullopt;
    return pid;
}

// The first line of the process's comm file; empty when it cannot be read.
std::string ProgramOf(const fs::path& process) {
    std::ifstream in(process / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

}  // namespace

FileIdentity IdentityOf(const struct stat& st) {
    // A device node is known by st_rdev, the device it stands for, so every node and path for that
    // device matches.
    if (S_ISBLK(st.st_mode)) {
        return {.device = static_cast<std::uint64_t>(st.st_rdev), .inode = 0, .block = true};
    }
    return {.device = static_cast<std::uint64_t>(st.st_dev),
            .inode = static_cast<std::uint64_t>(st.st_ino),
            .block = false};
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOf(st);
}

std::optional<FileIdentity> IdentityOfFd(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return IdentityOf(st);
}

std::vector<Holder> HoldersOf(const std::vector<FileIdentity>& storages,
                              const std::string& proc_root) {
    std::vector<Holder> holders;
    // Nothing to look for: /proc is not scanned at all.
    if (storages.empty()) return holders;
    const pid_t self = ::getpid();
    std::error_code ec;
    // Errors go to ec, so an unreadable proc_root gives an empty list instead of an exception.
    for (const auto& process : fs::directory_iterator(proc_root, ec)) {
        const auto pid = PidOf(process.path().filename().string());
        // This process is skipped, so the target this run has open never counts against it.
        if (!pid || *pid == self) continue;
        std::error_code fd_ec;
        // A process whose fd directory cannot be read, or that exits meanwhile, is passed over
        // silently.
        for (const auto& open : fs::directory_iterator(process.path() / "fd", fd_ec)) {
            // stat follows the link to the open file itself, whatever its
            // path is now.
            struct stat st {};
            if (::stat(open.path().c_str(), &st) != 0) continue;
            // Only regular files and block devices can match a storage identity.
            if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) continue;
            if (std::find(storages.begin(), storages.end(), IdentityOf(st)) == storages.end()) {
                continue;
            }
            holders.push_back({*pid, ProgramOf(process.path())});
            // One entry per process, however many of its descriptors match.
            break;
        }
    }
    return holders;
}

std::vector<Holder> LastingHoldersOf(const std::vector<FileIdentity>& storages,
                                     const std::string& proc_root) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    std::vector<Holder> holders = HoldersOf(storages, proc_root);
    // An empty first scan returns at once without sleeping.
    while (!holders.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(kPoll);
        // Each scan replaces the list; a holder gone by then drops out.
        holders = HoldersOf(storages, proc_root);
    }
    return holders;
}

}  // namespace brinlo::linux_port
