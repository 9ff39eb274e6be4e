/*
 * Talks to QEMU's human monitor over a unix stream socket. Connect retries the connection until
 * its patience runs out, then reads the greeting up to the first prompt, so the next Command
 * starts on a clean stream. Command writes one line and reads up to the next prompt through
 * ReadToPrompt, which polls against one deadline and strips the trailing prompt. The first line of
 * the answer, the command's echo, is dropped. Calls go one after another, each reading everything
 * up to its own prompt.
 */
#include "linux/trial/hmp_monitor.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace brinlo::linux_port {
namespace {

// An answer is complete only when all the text read so far ends with exactly this, trailing space
// included; a prompt in the middle of a read does not end it.
constexpr std::string_view kPrompt = "(qemu) ";
// A command's answer comes at once; screendump and xp of the whole screen
// take a moment under TCG.
constexpr int kAnswerMs = 10000;

}  // namespace

std::expected<HmpMonitor, std::string> HmpMonitor::Connect(const std::string& path,
                                                           std::chrono::milliseconds patience) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating zero, so a path of exactly sizeof sun_path
    // bytes is refused.
    if (path.size() >= sizeof address.sun_path) return std::unexpected(path + ": too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // A fresh socket on each try, since a socket whose connect failed is not reused.
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd) return std::unexpected(std::string(std::strerror(errno)));
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            HmpMonitor monitor(std::move(fd));
            if (auto greeting = monitor.ReadToPrompt(); !greeting)
                return std::unexpected(greeting.error());
            return monitor;
        }
        // errno here is what the failed connect left.
        if (std::chrono::steady_clock::now() >= until)
            return std::unexpected(path + ": " + std::strerror(errno));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::expected<std::string, std::string> HmpMonitor::ReadToPrompt() {
    std::string text;
    char buffer[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    while (!text.ends_with(kPrompt)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::unexpected(std::string("monitor: no answer"));
        pollfd ready{fd_.get(), POLLIN, 0};
        // Only a poll failure other than EINTR ends the read. On a timeout or an interrupt, recv
        // with MSG_DONTWAIT returns -1 and the loop goes back to the deadline check.
        if (::poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return std::unexpected(std::string(std::strerror(errno)));
        const ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        // Zero bytes means the peer closed the socket, as when QEMU has ended.
        if (n == 0) return std::unexpected(std::string("monitor: closed"));
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    text.resize(text.size() - kPrompt.size());
    return text;
}

std::expected<std::string, std::string> HmpMonitor::Command(std::string_view command) {
    const std::string line = std::string(command) + "\n";
    if (::send(fd_.get(), line.data(), line.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(line.size()))
        return std::unexpected(std::string(std::strerror(errno)));
    auto answer = ReadToPrompt();
    if (!answer) return answer;
    // The monitor echoes the command as its line editor draws it; the
    // answer starts on the line after.
    const std::size_t first = answer->find('\n');
    // With no newline the answer held only the echo, so the result is empty.
    return first == std::string::npos ? std::string() : answer->substr(first + 1);
}

}  // namespace brinlo::linux_port
