#pragma once
// The start and the end that every transfer shares: the per-transfer values of the state
// are cleared, a failure is told and noted as it happens, and at the end the state and
// what was noted become the outcome the transfer returns.

#include "transfer/messages.h"
#include "transfer/transfer_outcome.h"
#include "transfer/transfer_state.h"
#include "transfer/transfer_window.h"

namespace vx20 {

// Clears the lost count.
void beginTransfer(TransferState& state);

// Shows the failure `id` (with `text` in place of the table's, a filled-in format, when
// given) and notes it in `outcome` as the failure that ends the transfer. Returns 1.
int showFailure(TransferWindow& window, TransferOutcome& outcome, MessageId id,
                const char* text = nullptr);

// Completes `outcome` for a transfer that `completed` or stopped: its lost count and its
// ending. A stop while a cancel is requested is Cancelled; one after a failure noted is
// Failed (PacketsLost for the lost-packets message); one without either keeps the ending
// the transfer set (BoxSilent).
TransferOutcome endTransfer(const TransferState& state, bool completed, TransferOutcome outcome);

}  // namespace vx20
