#pragma once
// Everything a transfer works with, handed to it as one record.

#include "port/serial_link.h"
#include "settings/settings.h"
#include "transfer/message_pump.h"
#include "transfer/priorities.h"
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
};

}  // namespace vx20
