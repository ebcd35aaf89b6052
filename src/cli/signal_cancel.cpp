#include "cli/signal_cancel.h"

#include <csignal>

#include <signal.h>

namespace vx20::cli {

namespace {

// Written by the handler, so both are lock-free atomics (async-signal-safe).
std::atomic<std::atomic<int>*> cancelTarget{nullptr};
std::atomic<int> lastSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::atomic<int>*>::is_always_lock_free);

struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

extern "C" void onCancelSignal(int signalNumber) {
    lastSignal.store(signalNumber);
    std::atomic<int>* target = cancelTarget.load();
    if (target != nullptr) {
        target->store(1);
    }
}

}  // namespace

SignalCancel::SignalCancel(std::atomic<int>& cancelRequested) {
    lastSignal.store(0);
    cancelTarget.store(&cancelRequested);
    struct sigaction action {};
    action.sa_handler = onCancelSignal;
    sigemptyset(&action.sa_mask);
    // Once only: the next signal of the kind takes the default action and ends the program.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
}

SignalCancel::~SignalCancel() {
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    cancelTarget.store(nullptr);
}

int SignalCancel::receivedSignal() {
    return lastSignal.load();
}

}  // namespace vx20::cli
