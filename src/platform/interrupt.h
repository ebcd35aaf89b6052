#pragma once
// Ctrl-C (and a request to terminate) during a transfer: the handler sets the transfer's
// cancel flag, the transfer ends at its next poll and closes the port. A second one gets
// the system's default action, so a transfer that does not end can still be killed.

#include <atomic>

namespace vx20::platform {

// Installs the handlers for its lifetime; the previous handlers come back afterwards.
class CancelOnInterrupt {
  public:
    explicit CancelOnInterrupt(std::atomic<int>& cancelRequested);
    ~CancelOnInterrupt();
    CancelOnInterrupt(const CancelOnInterrupt&) = delete;
    CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

    // The number of the interrupt that arrived while a guard lived (the signal number on
    // POSIX), or 0.
    static int receivedSignal();
};

// For a tool that runs until told to stop (the box emulator): every Ctrl-C or request to
// terminate while it lives sets `stop`, and a blocking wait returns to look at it. The
// previous handlers come back afterwards.
class StopOnInterrupt {
  public:
    explicit StopOnInterrupt(std::atomic<bool>& stop);
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;
};

}  // namespace vx20::platform
