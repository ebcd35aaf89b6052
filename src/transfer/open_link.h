#pragma once

#include "transfer/transfer_context.h"
#include "transfer/transfer_outcome.h"

namespace vx20 {

// Opens the port named by the settings at their baud rate. On failure shows the message
// for the step that failed (owned by the main window), notes it in `outcome` and returns
// 1; nothing stays open.
int openLink(TransferContext& context, TransferOutcome& outcome);

}  // namespace vx20
