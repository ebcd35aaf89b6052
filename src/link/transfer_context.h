#pragma once
// Everything a transfer works with, handed to it as one record.

#include "link/message_pump.h"
#include "link/priorities.h"
#include "link/serial_link.h"
#include "link/transfer_state.h"
#include "link/transfer_window.h"
#include "settings/settings.h"

namespace vx20 {

struct TransferContext {
    SerialLink& link;
    TransferWindow& window;
    MessagePump& pump;
    Priorities& priorities;
    Settings& settings;
    TransferState& state;
};

}  // namespace vx20
