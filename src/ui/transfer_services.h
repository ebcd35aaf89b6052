#pragma once
// What the status dialogs need to run a transfer: the one serial link of the program, the
// priorities a download raises, the settings and the state shared with the transfers.

#include <functional>

#include "port/message_pump.h"
#include "port/priorities.h"
#include "port/serial_link.h"
#include "settings/settings.h"
#include "transfer/transfer_state.h"

namespace vx20::ui {

struct TransferServices {
    SerialLink& link;
    Priorities& priorities;
    Settings& settings;
    TransferState& state;
    // Lets the link call the pump while it waits (null detaches it again); empty when the
    // link has no such wait.
    std::function<void(MessagePump*)> attachIdlePump;
};

}  // namespace vx20::ui
