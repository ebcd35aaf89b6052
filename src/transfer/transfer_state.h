#pragma once
// The values every transfer shares with its front end. One record, handed to the
// operations, so that two transfers (or two tests) never share hidden state.

#include <atomic>
#include <cstdint>
#include <string>

namespace vx20 {

enum class MessageId : std::uint8_t;  // transfer/messages.h

struct TransferState {
    // Set by Cancel (or a signal on the command line), polled by every transfer loop.
    std::atomic<int> cancelRequested{0};
    // Packets rejected during the current transfer; 16 bits wide and wraps like the
    // title shows it. `packetsLost` remembers that any was rejected, wrap or not.
    std::uint16_t lostPackets = 0;
    bool packetsLost = false;
    // Set when a partition ended short of what its header announced in a way that the
    // line protocol treats as finished ("Packet length wrong"): the transfer must not
    // then report "Transfer Complete".
    bool partitionCutShort = false;
    // The last failure the current transfer showed (MessageId::None: none yet); the
    // message that ended it when it stopped on a failure.
    MessageId failureShown{};
    // 1 for a .urt upload.
    int urtMode = 0;
    // The file named on the command line of the desktop program, or empty. Suppresses
    // the final message of an upload.
    std::string commandLineFile;
};

}  // namespace vx20

namespace vx20 {

// Counts one rejected packet: the 16-bit count the user sees, and the flag that survives
// its wrap-around.
inline void countLostPacket(TransferState& state) {
    ++state.lostPackets;
    state.packetsLost = true;
}

}  // namespace vx20
