#include "linux/helpers/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "linux/helpers/interrupts.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {
namespace {

bool IsExecutable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string PathOf(const Environment& env) {
    for (const std::string& entry : env) {
        if (entry.starts_with("PATH=")) return entry.substr(5);
    }
    return "/usr/bin:/bin";
}

// How often a watched child's written bytes are looked at.
constexpr int kWatchIntervalMs = 200;

// What the kernel counts as written by the process: "wchar" of its io file.
std::optional<std::uint64_t> WrittenBytes(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    return std::nullopt;
}

// execve wants mutable C strings that outlive the call.
std::vector<char*> CStrings(const std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Starts the child with stdin from /dev/null: a helper that stops to ask
// a question must fail instead of waiting for an answer nobody gives.
// `output_fd`, when given, becomes the child's stdout and stderr.
std::optional<pid_t> Spawn(const Argv& argv, const Environment& env, std::optional<int> output_fd,
                           int target_fd) {
    if (argv.empty()) return std::nullopt;
    const std::string program = FindProgram(argv[0], env);
    if (program.empty()) return std::nullopt;
    auto args = CStrings(argv);
    auto envp = CStrings(env);
    // The child reports a failed exec through this pipe; closed on exec,
    // it reads as empty when the program started.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        // A group of its own: the terminal's Ctrl-C reaches this program
        // only, which then ends the helper and all it started.
        ::setpgid(0, 0);
        // And it dies with this program, kill -9 included, instead of
        // writing on alone.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0 && null != 0) {
            ::dup2(null, 0);
            ::close(null);
        }
        if (output_fd) {
            ::dup2(*output_fd, 1);
            ::dup2(*output_fd, 2);
        }
        // dup2 leaves close-on-exec off the copy, so only this one is
        // inherited; a descriptor that already is the one is dup2's no-op,
        // and loses close-on-exec here instead.
        if (target_fd == kChildTargetFd) {
            ::fcntl(kChildTargetFd, F_SETFD, 0);
        } else if (target_fd >= 0) {
            ::dup2(target_fd, kChildTargetFd);
        }
        ::execve(program.c_str(), args.data(), envp.data());
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    // Both sides set the group, so no signal meets the helper outside it.
    ::setpgid(pid, pid);
    ::close(report[1]);
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        errno = error;
        return std::nullopt;
    }
    SetRunningGroup(pid);
    return pid;
}

int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            ClearRunningGroup();
            return -1;
        }
    }
    ClearRunningGroup();
    return ExitCodeOf(status);
}

// Reads `fd` to its end (EOF, or EIO once a pseudo-terminal's other side is
// closed) and hands over what arrives.
template <typename Sink>
void Drain(int fd, Sink&& sink) {
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            sink(std::string_view(buffer.data(), static_cast<size_t>(n)));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

}  // namespace

std::string FindProgram(const std::string& program, const Environment& env) {
    if (program.find('/') != std::string::npos) return IsExecutable(program) ? program : "";
    const std::string path = PathOf(env);
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find(':', start), path.size());
        const std::string dir = path.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + program;
            if (IsExecutable(candidate)) return candidate;
        }
        start = end + 1;
    }
    return "";
}

int RunChild(const Argv& argv, const Environment& env, int target_fd) {
    const auto pid = Spawn(argv, env, std::nullopt, target_fd);
    return pid ? Wait(*pid) : -1;
}

ChildOutput RunChildCaptured(const Argv& argv, const Environment& env, int target_fd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {.exit_code = -1, .text = {}};
    const UniqueFd read_end(fds[0]);
    UniqueFd write_end(fds[1]);
    const auto pid = Spawn(argv, env, write_end.get(), target_fd);
    write_end.reset();  // the child holds its own copy; EOF comes when it ends
    ChildOutput out{.exit_code = -1, .text = {}};
    if (pid) {
        Drain(read_end.get(), [&](std::string_view chunk) { out.text.append(chunk); });
        out.exit_code = Wait(*pid);
    }
    return out;
}

WatchedOutput RunChildWatched(const Argv& argv, const Environment& env, int target_fd,
                              std::chrono::seconds stall_limit,
                              const std::function<void(std::uint64_t)>& on_written) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return {.exit_code = -1, .text = {}, .stalled = false};
    const UniqueFd read_end(fds[0]);
    UniqueFd write_end(fds[1]);
    const auto pid = Spawn(argv, env, write_end.get(), target_fd);
    write_end.reset();
    if (!pid) return {.exit_code = -1, .text = {}, .stalled = false};

    WatchedOutput out{.exit_code = -1, .text = {}, .stalled = false};
    std::uint64_t written = 0;
    auto last_change = std::chrono::steady_clock::now();
    auto stalled_at = last_change;
    bool killed = false;
    bool open = true;
    while (open) {
        pollfd ready{read_end.get(), POLLIN, 0};
        ::poll(&ready, 1, kWatchIntervalMs);
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t n = ::read(read_end.get(), buffer.data(), buffer.size());
            if (n > 0) {
                out.text.append(buffer.data(), static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) open = false;  // every copy of the write end is closed
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (const auto count = WrittenBytes(*pid); count && *count != written) {
            written = *count;
            last_change = now;
            on_written(written);
        }
        if (!out.stalled && now - last_change > stall_limit) {
            out.stalled = true;
            stalled_at = now;
            ::kill(-*pid, SIGTERM);
        }
        // A helper blocked in the kernel may not heed SIGTERM; its group
        // goes for good.
        if (out.stalled && !killed && now - stalled_at >= std::chrono::seconds(kGraceSeconds)) {
            killed = true;
            ::kill(-*pid, SIGKILL);
        }
    }
    out.exit_code = Wait(*pid);
    return out;
}

std::optional<int> StartChild(const Argv& argv, const Environment& env, int output_fd,
                              int target_fd) {
    const auto pid = Spawn(argv, env, output_fd, target_fd);
    if (!pid) return std::nullopt;
    return static_cast<int>(*pid);
}

std::optional<int> ChildExitCode(int pid) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) return std::nullopt;
    ClearRunningGroup();
    return done < 0 ? -1 : ExitCodeOf(status);
}

int EndChild(int pid) {
    ::kill(-pid, SIGTERM);
    for (unsigned tenth = 0; tenth < kGraceSeconds * 10; ++tenth) {
        if (const auto code = ChildExitCode(pid)) return *code;
        ::usleep(100000);
    }
    ::kill(-pid, SIGKILL);
    return Wait(pid);
}

}  // namespace brinlo::linux_port
