#pragma once
// The values every transfer shares with its front end. One record, handed to the
// operations, so that two transfers (or two tests) never share hidden state.

#include <atomic>
#include <string>

#include "protocol/packet_line.h"

namespace vx20 {

struct TransferState {
    // Set by Cancel (or a signal on the command line), polled by every transfer loop.
    std::atomic<int> cancelRequested{0};
    // Packets rejected during the current transfer, as the title shows them.
    LostPackets lost;
    // 1 for a .urt upload.
    int urtMode = 0;
    // The file named on the command line of the desktop program, or empty. Suppresses
    // the final message of an upload.
    std::string commandLineFile;
};

}  // namespace vx20
