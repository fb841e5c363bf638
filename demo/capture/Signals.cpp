// Noting the signals that end a capture.
#include "demo/capture/Signals.h"

#include <signal.h>

std::atomic<int> interruptSignal{0};
std::atomic<int> interruptCount{0};
// The handler writes these atomics, and only lock-free atomic operations may be used from a signal
// handler.
static_assert(std::atomic<int>::is_always_lock_free);

namespace {

// Three signals: the three-entry loops below and oldActions depend on this count.
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction oldActions[3];
struct sigaction oldPipe;

void onInterrupt(int signal) {
    interruptSignal.store(signal);
    interruptCount.fetch_add(1);
}

}  // namespace

SignalGuard::SignalGuard() {
    // Cleared so signals from an earlier guard's lifetime do not stop this capture.
    interruptSignal.store(0);
    interruptCount.store(0);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    // SA_RESTART resumes system calls the signal interrupts instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // The previous handlers are saved here for the destructor to restore.
    for (int i = 0; i < 3; ++i) sigaction(STOP_SIGNALS[i], &action, &oldActions[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldPipe);
}

SignalGuard::~SignalGuard() {
    for (int i = 0; i < 3; ++i) sigaction(STOP_SIGNALS[i], &oldActions[i], nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
}
