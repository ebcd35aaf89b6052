#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a transfer: the handler sets the transfer's cancel
// flag, the transfer ends at its next poll and closes the port. A second signal gets the
// default action, so a transfer that does not end can still be killed.

#include <atomic>

#include "transfer/message_pump.h"

namespace vx20::cli {

// Installs the handlers for its lifetime; the previous handlers come back afterwards.
class SignalCancel {
  public:
    explicit SignalCancel(std::atomic<int>& cancelRequested);
    ~SignalCancel();
    SignalCancel(const SignalCancel&) = delete;
    SignalCancel& operator=(const SignalCancel&) = delete;

    // The number of the signal that arrived, or 0.
    static int receivedSignal();
};

// The command line's pump: there are no window messages; the signal handler has already set
// the flag, so there is nothing to do but let the transfer test it.
class SignalPump final : public MessagePump {
  public:
    void pumpOneMessage() override {}
};

}  // namespace vx20::cli
