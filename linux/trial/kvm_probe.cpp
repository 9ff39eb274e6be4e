/*
 * Decides whether QEMU gets KVM by trying it. ChooseAccelerator opens the device, checks the API
 * version, creates a VM and has RunsRealMode run one instruction in it. Any failing step yields
 * kvm false with a translated reason naming that step. The descriptors close through UniqueFd, and
 * both mappings are unmapped before RunsRealMode returns.
 */
#include "linux/trial/kvm_probe.h"

#include <fcntl.h>
#include <linux/kvm.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/text_format.h"
#include "core/translation.h"
#include "linux/linux_texts.h"
#include "linux/unique_fd.h"

namespace brinlo::linux_port {
namespace {

constexpr int kKvmApiVersion = 12;
constexpr std::size_t kGuestBytes = 0x1000;

Accelerator NotUsable(std::string_view what) {
    return {.kvm = false, .why_not = FormatText(Tr(texts::kTryKvmUnusable), {{"reason", what}})};
}

// One page of guest memory holding `hlt` at 0, a vCPU in real mode there:
// KVM_RUN must come back for the halt.
bool RunsRealMode(int vm, int kvm) {
    void* memory =
        ::mmap(nullptr, kGuestBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    static_cast<unsigned char*>(memory)[0] = 0xf4;  // hlt
    // One region at slot 0 and guest address 0, both left zero, so the page holding hlt is where
    // the vCPU starts.
    kvm_userspace_memory_region region{};
    region.memory_size = kGuestBytes;
    region.userspace_addr = reinterpret_cast<std::uint64_t>(memory);
    bool halted = false;
    if (::ioctl(vm, KVM_SET_USER_MEMORY_REGION, &region) == 0) {
        const UniqueFd vcpu(::ioctl(vm, KVM_CREATE_VCPU, 0));
        // The size of the shared kvm_run area is asked of the device, not the VM. KVM_RUN reports
        // there why the vCPU stopped.
        const int run_bytes = ::ioctl(kvm, KVM_GET_VCPU_MMAP_SIZE, 0);
        kvm_sregs sregs{};
        if (vcpu && run_bytes > 0 && ::ioctl(vcpu.get(), KVM_GET_SREGS, &sregs) == 0) {
            // Only CS is changed. With base, selector and RIP all zero, the first fetch is the hlt
            // at guest address 0; the other segments keep what KVM_GET_SREGS gave.
            sregs.cs.base = 0;
            sregs.cs.selector = 0;
            kvm_regs regs{};
            regs.rip = 0;
            regs.rflags = 2;
            void* run = ::mmap(nullptr, static_cast<std::size_t>(run_bytes), PROT_READ | PROT_WRITE,
                               MAP_SHARED, vcpu.get(), 0);
            if (run != MAP_FAILED) {
                if (::ioctl(vcpu.get(), KVM_SET_SREGS, &sregs) == 0 &&
                    ::ioctl(vcpu.get(), KVM_SET_REGS, &regs) == 0 &&
                    ::ioctl(vcpu.get(), KVM_RUN, 0) == 0) {
                    // Any other exit reason, or a failed KVM_RUN, leaves halted false: the device
                    // answered but did not run the code.
                    halted = static_cast<kvm_run*>(run)->exit_reason == KVM_EXIT_HLT;
                }
                ::munmap(run, static_cast<std::size_t>(run_bytes));
            }
        }
    }
    ::munmap(memory, kGuestBytes);
    return halted;
}

}  // namespace

Accelerator ChooseAccelerator(const std::string& kvm_path) {
    const UniqueFd kvm(::open(kvm_path.c_str(), O_RDWR | O_CLOEXEC));
    if (!kvm)
        return NotUsable(
            FormatText("{path}: {reason}", {{"path", kvm_path}, {"reason", std::strerror(errno)}}));
    // The answer must equal the expected version exactly; a failing ioctl returns -1 and is
    // refused the same way.
    if (::ioctl(kvm.get(), KVM_GET_API_VERSION, 0) != kKvmApiVersion)
        return NotUsable(kvm_path + ": KVM_GET_API_VERSION");
    const UniqueFd vm(::ioctl(kvm.get(), KVM_CREATE_VM, 0));
    if (!vm) return NotUsable(kvm_path + ": KVM_CREATE_VM");
    if (!RunsRealMode(vm.get(), kvm.get())) return NotUsable(kvm_path + ": KVM_RUN");
    return {.kvm = true, .why_not = {}};
}

}  // namespace brinlo::linux_port
