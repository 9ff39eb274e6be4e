#include "linux/helpers/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace brinlo::linux_port {
namespace {

volatile sig_atomic_t interrupt_signal = 0;
// One helper runs at a time per target, and several targets may be written
// side by side: a slot each, which the handler reads without a lock.
constexpr std::size_t kGroupSlots = 64;
std::array<std::atomic<pid_t>, kGroupSlots> running_groups{};
static_assert(std::atomic<pid_t>::is_always_lock_free);
// The slot this thread's helper is in, or kGroupSlots.
thread_local std::size_t own_slot = kGroupSlots;

void EndGroups(int signal_number) {
    for (const std::atomic<pid_t>& slot : running_groups) {
        const pid_t group = slot.load();
        if (group > 0) ::kill(-group, signal_number);
    }
}

void OnInterrupt(int signal_number) {
    // The first signal is the one the run reports and exits with.
    if (interrupt_signal == 0) interrupt_signal = signal_number;
    EndGroups(SIGTERM);
    ::alarm(kGraceSeconds);
}

void OnAlarm(int) { EndGroups(SIGKILL); }

void Catch(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking read ends with EINTR
    ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void CatchInterrupts() {
    Catch(SIGINT, OnInterrupt);
    Catch(SIGTERM, OnInterrupt);
    Catch(SIGHUP, OnInterrupt);
    Catch(SIGALRM, OnAlarm);
}

int InterruptSignal() { return interrupt_signal; }

void SetRunningGroup(pid_t group) {
    ClearRunningGroup();
    for (std::size_t slot = 0; slot < kGroupSlots; ++slot) {
        pid_t empty = 0;
        if (running_groups[slot].compare_exchange_strong(empty, group)) {
            own_slot = slot;
            break;
        }
    }
    // An interrupt that came while the helper was being started ends it too.
    if (interrupt_signal != 0) ::kill(-group, SIGTERM);
}

void ClearRunningGroup() {
    if (own_slot == kGroupSlots) return;
    running_groups[own_slot].store(0);
    own_slot = kGroupSlots;
}

}  // namespace brinlo::linux_port
