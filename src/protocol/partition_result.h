#pragma once
// What the packet receiver and sender bring back from one partition: how it ended, how many
// data packets went through, and what stopped it, with the value that names it.

#include <cstdint>

namespace vx20 {

enum class PartitionEnding {
    NotAttempted,   // not selected, or the transfer ended before it
    Complete,       // every announced data packet went through
    CutShortByBox,  // the box ended it before all announced packets went through
    Failed,         // a failure or a cancel stopped the transfer inside it
};

// Why a partition stopped; None when it ended as the line protocol allows.
enum class PartitionFailure : std::uint8_t {
    None,
    Cancelled,       // a cancel request stopped it: nothing to tell
    CannotReadPort,  // a read of the port failed (device gone, hang-up)
    // Receiving (a download).
    HeaderNotReceived,     // nothing came in answer to the header request
    HeaderInvalid,         // what came holds no whole header frame
    PacketLengthTooLarge,  // `value`: the PacketLength whose packets do not fit the buffer
    WriteFailed,           // a write to the partition file failed
    WrongByteCount,        // ... or took fewer bytes than it was given
    PartitionWrongSize,    // a full-length reply that does not begin with STX
    // Sending (an upload).
    HeaderNotSent,
    PacketNotSent,
};

struct PartitionResult {
    PartitionEnding ending = PartitionEnding::Failed;
    PartitionFailure failure = PartitionFailure::None;
    std::uint32_t value = 0;
    // A data packet came with a length field of 3000 or more: the box's partition ended
    // there (CutShortByBox), and the image is not complete.
    bool packetLengthWrong = false;
    std::int32_t announced = 0;    // data packets the header announced
    std::int32_t transferred = 0;  // received and stored, or sent and not rejected

    bool stopped() const { return ending == PartitionEnding::Failed; }
};

}  // namespace vx20
