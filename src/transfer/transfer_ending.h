#pragma once
// The start and the end that every transfer shares: the per-transfer values of the state
// are cleared, and at the end they become the outcome the transfer returns.

#include "transfer/transfer_outcome.h"
#include "transfer/transfer_state.h"

namespace vx20 {

// Clears the lost count, its flag, the cut-short flag and the failure noted.
void beginTransfer(TransferState& state);

// Completes `outcome` for a transfer that `completed` or stopped: its lost count, the
// failure message it showed, and its ending. A stop while a cancel is requested is
// Cancelled; one after a failure message is Failed (PacketsLost for the lost-packets
// message); one without either keeps the ending the transfer set (BoxSilent).
TransferOutcome endTransfer(const TransferState& state, bool completed, TransferOutcome outcome);

}  // namespace vx20
