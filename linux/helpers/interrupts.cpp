#include "linux/helpers/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace brinlo::linux_port {
namespace {

volatile sig_atomic_t interrupt_signal = 0;
std::atomic<pid_t> running_group{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void EndGroup(int signal_number) {
    const pid_t group = running_group.load();
    if (group > 0) ::kill(-group, signal_number);
}

void OnInterrupt(int signal_number) {
    // The first signal is the one the run reports and exits with.
    if (interrupt_signal == 0) interrupt_signal = signal_number;
    EndGroup(SIGTERM);
    ::alarm(kGraceSeconds);
}

void OnAlarm(int) { EndGroup(SIGKILL); }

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
    running_group.store(group);
    // An interrupt that came while the helper was being started ends it too.
    if (interrupt_signal != 0) EndGroup(SIGTERM);
}

void ClearRunningGroup() { running_group.store(0); }

}  // namespace brinlo::linux_port
