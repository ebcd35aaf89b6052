#pragma once
// What the packet receiver and sender need of a transfer: the line, the front end's pump,
// the cancel flag and the count of rejected packets.

#include <atomic>
#include <cstdint>

#include "port/message_pump.h"
#include "port/serial_link.h"

namespace vx20 {

// The packets rejected during one transfer: the 16-bit count the title shows, which wraps
// as it does there, and whether any was rejected at all, wrap or not.
struct LostPackets {
    std::uint16_t count = 0;
    bool any = false;

    void countOne() {
        ++count;
        any = true;
    }
};

struct PacketLine {
    SerialLink& link;
    MessagePump& pump;  // served once before each request or answer
    // Set by Cancel (or a signal); a wait stops at its next look, and a read it cut short
    // is no word from the box.
    const std::atomic<int>& cancelRequested;
    LostPackets& lost;

    bool cancelled() const { return cancelRequested.load() != 0; }
};

}  // namespace vx20
