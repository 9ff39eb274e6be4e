// QEMU's human monitor over its unix socket: one command at a time, its
// answer read up to the next "(qemu) " prompt, with the echo of the
// command and the line editor's cursor codes taken out.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "linux/unique_fd.h"

namespace brinlo::linux_port {

class HmpMonitor {
public:
    // Tries until `patience` runs out: QEMU makes the socket as it starts.
    static std::expected<HmpMonitor, std::string> Connect(const std::string& path,
                                                          std::chrono::milliseconds patience);

    // The answer, or why there is none (QEMU gone).
    std::expected<std::string, std::string> Command(std::string_view command);

private:
    explicit HmpMonitor(UniqueFd fd) : fd_(std::move(fd)) {}
    std::expected<std::string, std::string> ReadToPrompt();

    UniqueFd fd_;
};

}  // namespace brinlo::linux_port
