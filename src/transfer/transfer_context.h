#pragma once
// Everything a transfer works with, handed to it as one record.

#include "transfer/message_pump.h"
#include "transfer/priorities.h"
#include "port/serial_link.h"
#include "transfer/transfer_state.h"
#include "transfer/transfer_window.h"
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
