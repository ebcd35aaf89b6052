#include "transfer/transfer_ending.h"

namespace vx20 {

void beginTransfer(TransferState& state) {
    state.lostPackets = 0;
    state.packetsLost = false;
    state.partitionCutShort = false;
    state.failureShown = MessageId::None;
}

TransferOutcome endTransfer(const TransferState& state, bool completed, TransferOutcome outcome) {
    outcome.lostPackets = state.lostPackets;
    outcome.packetsLost = state.packetsLost;
    if (completed) {
        outcome.ending = TransferEnding::Completed;
        outcome.message = MessageId::None;
        return outcome;
    }
    outcome.message = state.failureShown;
    if (state.cancelRequested.load() != 0) {
        outcome.ending = TransferEnding::Cancelled;
    } else if (state.failureShown == MessageId::PacketsLost) {
        outcome.ending = TransferEnding::PacketsLost;
    } else if (state.failureShown != MessageId::None) {
        outcome.ending = TransferEnding::Failed;
    }
    return outcome;
}

}  // namespace vx20
