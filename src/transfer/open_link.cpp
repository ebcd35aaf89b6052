/*
 * Opens the serial port the settings name and turns a failed step into its port message, which is
 * noted in the outcome.
 */
#include "transfer/open_link.h"

#include "transfer/transfer_ending.h"

namespace vx20 {

int openLink(TransferContext& context, TransferOutcome& outcome) {
    MessageId failure = MessageId::None;
    switch (context.link.open(context.settings.Port, context.settings.BAUD_RATE)) {
        case OpenStatus::Ok:
            return 0;
        case OpenStatus::CannotOpen:
            failure = MessageId::PortCannotOpen;
            break;
        case OpenStatus::CannotGetState:
            failure = MessageId::PortCannotGetState;
            break;
        case OpenStatus::CannotSetState:
            failure = MessageId::PortCannotSetState;
            break;
    }
    // Each failing status arrives here with its message; showFailure records and shows it and
    // returns 1.
    return showFailure(context.window, outcome, failure);
}

}  // namespace vx20
