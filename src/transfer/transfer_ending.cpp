/*
 * Resets the lost-packet record before a transfer, records and shows a failure, and turns the
 * final state into the transfer's outcome.
 */
#include "transfer/transfer_ending.h"

namespace vx20 {

void beginTransfer(TransferState& state) {
    state.lost = {};
}

int showFailure(TransferWindow& window, TransferOutcome& outcome, MessageId id, const char* text) {
    outcome.message = id;
    showMessage(window, id, text);
    return 1;
}

// A completed run clears any noted message; otherwise a pending cancel wins over a noted failure,
// and with neither, the ending the transfer set, such as BoxSilent, stays.
TransferOutcome endTransfer(const TransferState& state, bool completed, TransferOutcome outcome) {
    outcome.lostPackets = state.lost.count;
    outcome.packetsLost = state.lost.any;
    if (completed) {
        outcome.ending = TransferEnding::Completed;
        outcome.message = MessageId::None;
        return outcome;
    }
    if (state.cancelRequested.load() != 0) {
        outcome.ending = TransferEnding::Cancelled;
    } else if (outcome.message == MessageId::PacketsLost) {
        outcome.ending = TransferEnding::PacketsLost;
    } else if (outcome.message != MessageId::None) {
        outcome.ending = TransferEnding::Failed;
    }
    return outcome;
}

}  // namespace vx20
