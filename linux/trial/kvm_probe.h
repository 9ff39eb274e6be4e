// Whether QEMU can use KVM here: /dev/kvm opens, answers the API version,
// and really runs a guest's first instruction in real mode, as the
// firmware's first code runs. Inside some virtual machines the device
// answers but cannot run real-mode code; TCG is then the way, slower but
// the same machine.
#pragma once

#include <string>

namespace brinlo::linux_port {

struct Accelerator {
    bool kvm = false;
    std::string why_not;  // the reason KVM is not used, for the user
};

Accelerator ChooseAccelerator(const std::string& kvm_path = "/dev/kvm");

}  // namespace brinlo::linux_port
