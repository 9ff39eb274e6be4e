// One run at a time per target: a lock on the open image or device, held
// for the whole run, that a second brinlo-usb (or a second run of this
// one) cannot take.
#pragma once

#include <expected>
#include <string>

namespace brinlo::linux_port {

// Takes the lock on `fd` without waiting; it lasts as long as that open
// file. The refusal names the target when another run holds it, or the
// system's reason.
std::expected<void, std::string> LockTarget(int fd, const std::string& name);

}  // namespace brinlo::linux_port
