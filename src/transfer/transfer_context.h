#pragma once
// Everything a transfer works with, handed to it as one record.

#include "port/message_pump.h"
#include "port/priorities.h"
#include "port/serial_link.h"
#include "protocol/packet_line.h"
#include "settings/settings.h"
#include "transfer/transfer_state.h"
#include "transfer/transfer_window.h"

namespace vx20 {

struct TransferContext {
    SerialLink& link;
    TransferWindow& window;
    MessagePump& pump;
    Priorities& priorities;
    Settings& settings;
    TransferState& state;

    // What the packet receiver and sender take of it.
    PacketLine packetLine() { return {link, pump, state.cancelRequested, state.lost}; }
};

}  // namespace vx20
