#pragma once

#include "transfer/transfer_context.h"

namespace vx20 {

// Opens the port named by the settings at their baud rate. On failure shows the message
// for the step that failed (owned by the main window) and returns 1; nothing stays open.
int openLink(TransferContext& context);

}  // namespace vx20
