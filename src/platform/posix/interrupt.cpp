/*
 * Installs handlers for SIGINT and SIGTERM that only store into lock-free atomics. The cancel
 * guard points cancelTarget at the transfer's flag and keeps the signal's number. The stop guard
 * points stopTarget at a bool. Each constructor saves the previous actions in file-level
 * variables, and its destructor puts them back and then clears its target.
 */
#include "platform/interrupt.h"

#include <signal.h>

namespace vx20::platform {

namespace {

// Written by the handler, so both are lock-free atomics (async-signal-safe).
std::atomic<std::atomic<int>*> cancelTarget{nullptr};
std::atomic<int> lastSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::atomic<int>*>::is_always_lock_free);

struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

std::atomic<std::atomic<bool>*> stopTarget{nullptr};
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);
struct sigaction previousStopInterrupt {};
struct sigaction previousStopTerminate {};

// Stores into atomics only, which is all a handler here may do. The null check covers a signal
// arriving while no flag is pointed at.
extern "C" void onCancelSignal(int signalNumber) {
    lastSignal.store(signalNumber);
    std::atomic<int>* target = cancelTarget.load();
    if (target != nullptr) {
        target->store(1);
    }
}

// Sets the flag at every signal, since SA_RESETHAND is not set for this guard; the signal's number
// is not kept.
extern "C" void onStopSignal(int) {
    std::atomic<bool>* target = stopTarget.load();
    if (target != nullptr) {
        target->store(true);
    }
}

}  // namespace

CancelOnInterrupt::CancelOnInterrupt(std::atomic<int>& cancelRequested) {
    // Cleared first, so receivedSignal reports only a signal that arrived under this guard.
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

CancelOnInterrupt::~CancelOnInterrupt() {
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    cancelTarget.store(nullptr);
}

int CancelOnInterrupt::receivedSignal() {
    return lastSignal.load();
}

StopOnInterrupt::StopOnInterrupt(std::atomic<bool>& stop) {
    stopTarget.store(&stop);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns and sees the flag
    sigaction(SIGINT, &action, &previousStopInterrupt);
    sigaction(SIGTERM, &action, &previousStopTerminate);
}

StopOnInterrupt::~StopOnInterrupt() {
    sigaction(SIGINT, &previousStopInterrupt, nullptr);
    sigaction(SIGTERM, &previousStopTerminate, nullptr);
    stopTarget.store(nullptr);
}

}  // namespace vx20::platform
