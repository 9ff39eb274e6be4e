/*
 * Runs command-line tools as child processes for tests and captures their combined stdout and
 * stderr through a pipe. RunCaptured looks the program up on PATH with the sbin folders added, and
 * gives it a UTF-8 environment without the caller's locale, PATH or mtools variables. It can also
 * pass an open image in as descriptor 3. RunTool, MakeFatImage, MakeSampleTree and DriveFile are
 * built on RunCaptured, and WaitExit turns the child's status into one exit code.
 */
#include "tests/fat/real_tools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace brinlo::test {
namespace fs = std::filesystem;
namespace {

// mkfs.fat lives in sbin, which a user's PATH may leave out.
std::string SearchPath() {
    const char* path = std::getenv("PATH");
    return std::string(path != nullptr && *path != '\0' ? path : "/usr/bin:/bin") +
           ":/usr/sbin:/sbin";
}

// A name that contains a slash is used as given. Otherwise each folder on the search path is tried
// in order, and the first executable match wins. If none matches, the bare name comes back
// unchanged.
std::string FindTool(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const std::string path = SearchPath();
    // For "a:b", the loop tries "a/name" and then "b/name". On the last segment `to` is the
    // string's size, so `from` passes the end and the loop stops.
    for (std::size_t from = 0; from <= path.size();) {
        const std::size_t to = std::min(path.find(':', from), path.size());
        const std::string candidate = path.substr(from, to - from) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        from = to + 1;
    }
    return name;
}

// The pointers point into `strings`, which must outlive the result and stay unchanged. The
// trailing null ends the list, as posix_spawn expects for argv and envp.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

int WaitExit(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by signal 9 gives 137.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

std::vector<std::string> EnvironmentIn(std::string_view locale) {
    std::vector<std::string> env{"LC_ALL=" + std::string(locale)};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry = *e;
        // Every LC_ and LANG entry is dropped, so the new LC_ALL alone sets the locale.
        if (!entry.starts_with("LC_") && !entry.starts_with("LANG")) env.emplace_back(entry);
    }
    return env;
}

ToolOutput RunCaptured(const Argv& given, int image_fd) {
    Argv argv = given;
    argv[0] = FindTool(argv[0]);
    // UTF-8, so mtools writes Chinese names as long names; no settings of
    // the user's, and images of odd geometry taken, as the program does it.
    std::vector<std::string> env;
    for (std::string& entry : EnvironmentIn("C.UTF-8")) {
        if (!entry.starts_with("PATH=") && !entry.starts_with("MTOOLS")) env.push_back(entry);
    }
    env.insert(env.end(), {"PATH=" + SearchPath(), "MTOOLS_SKIP_CHECK=1", "MTOOLSRC=/dev/null"});
    int ends[2];
    if (::pipe(ends) != 0) return {-1, "no pipe"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdin comes from /dev/null, and stdout and stderr share the pipe's write end, so their text
    // interleaves. The child closes both pipe ends after the dups.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    if (image_fd >= 0) posix_spawn_file_actions_adddup2(&actions, image_fd, 3);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    std::vector<char*> cargv = Pointers(argv);
    std::vector<char*> cenv = Pointers(env);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ToolOutput out{-1, {}};
    char buffer[4096];
    // Reads until end of file, retrying on EINTR. Any other error stops the reading with the text
    // gathered so far.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        out.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    // Waits only if the spawn succeeded; otherwise exit_code stays -1.
    if (started == 0) out.exit_code = WaitExit(pid);
    return out;
}

ToolOutput RunTool(const Argv& argv) {
    ToolOutput out = RunCaptured(argv);
    EXPECT_EQ(out.exit_code, 0) << argv[0] << ": " << out.text;
    return out;
}

void MakeFatImage(const fs::path& image, std::uint64_t size,
                  const std::vector<std::string>& mkfs_options) {
    // Removes any earlier image, so truncate starts from an empty file of exactly `size` bytes.
    fs::remove(image);
    RunTool({"truncate", "-s", std::to_string(size), image.string()});
    Argv argv{"mkfs.fat"};
    argv.insert(argv.end(), mkfs_options.begin(), mkfs_options.end());
    argv.push_back(image.string());
    RunTool(argv);
}

void MakeSampleTree(const fs::path& dir, const std::string& title) {
    RunTool({BRINLO_SCRIPTS_DIR "/make-sample-tree.sh", dir.string(), title});
}

std::string DriveFile(const fs::path& image, const std::string& drive_path) {
    // As the tool does it: mtools sees /dev/fd/3, never a name it might expand.
    const std::string text = image.string();
    // For "disk.img@@1M", "disk.img" is opened and mtools gets "/dev/fd/3@@1M".
    const std::size_t at = text.find("@@");
    // Not closed on exec: as descriptor 3 already, the child keeps it so.
    const int fd = ::open(text.substr(0, at).c_str(), O_RDONLY);
    const std::string suffix = at == std::string::npos ? "" : text.substr(at);
    const ToolOutput out =
        RunCaptured({"mtype", "-i", "/dev/fd/3" + suffix, "::" + drive_path}, fd);
    if (fd >= 0) ::close(fd);
    // Any failure gives an empty string, so a missing file and an empty one look the same.
    return out.exit_code == 0 ? out.text : std::string{};
}

}  // namespace brinlo::test
