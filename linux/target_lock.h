// One run at a time per target: a lock on the image or device, held for
// the whole run, that a second brinlo-usb (or a second run of this one)
// cannot take.
#pragma once

#include <expected>
#include <string>

#include "linux/unique_fd.h"

namespace brinlo::linux_port {

class TargetLock {
public:
    // Takes the lock without waiting. The refusal names the target when
    // another run holds it, or the system's reason.
    static std::expected<TargetLock, std::string> Acquire(const std::string& target);

    // The target, open for reading and writing, for as long as the lock.
    int fd() const { return fd_.get(); }

private:
    explicit TargetLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

}  // namespace brinlo::linux_port
