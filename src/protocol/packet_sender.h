#pragma once
// The PC's side of one partition during an upload: answers the box's ENQ and NAK with
// frames copied out of the file being sent, steps the bar and counts rejections.

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/upload_file.h"
#include "protocol/frame.h"
#include "transfer/transfer_context.h"
#include "transfer/transfer_outcome.h"

namespace vx20 {

class PacketSender {
  public:
    PacketSender(TransferContext& context, UploadFile& file) : context_(context), file_(file) {}

    // Sends the header frame (`headerLength` is its L) and `count` data packets as the box
    // asks for them, moving `bar`. Returns 0 when the partition is done (all sent, or the
    // box fell silent) and 1 when it stopped: cancel, a failed write or a failed read,
    // the message already shown. Leaves the read and write time-outs at 1000 ms.
    int sendPartition(std::int32_t count, std::uint16_t headerLength, int bar);

    // The same, telling in `record` how many data packets were announced and sent (and not
    // rejected) and how the partition ended.
    int sendPartition(std::int32_t count, std::uint16_t headerLength, int bar,
                      PartitionRecord& record);

    // Fills the frame buffer with one frame of `length` + 9 bytes from the file: drops
    // `skip` bytes, then everything before the next STX; bytes past the end of the file
    // read as 0xFF. Nothing is checked: whatever the file holds is sent.
    void readPacketFromFile(std::size_t length, std::size_t skip);

    const std::uint8_t* frame() const { return frame_.data(); }

  private:
    enum class Wait { Send, Silent, Stop };
    Wait waitForHeaderRequest();
    Wait waitForDataRequest(std::int64_t& index);
    // One read after the last data packet: a NAK steps back to send it again (Send);
    // anything else, or nothing within the time-out, ends the partition (Silent).
    Wait waitForLastPacketVerdict(std::int64_t& index);
    // Send: the read went through (`gotByte` says whether a byte came); Stop: cancelled or
    // the read failed, its message shown.
    Wait readControlByte(bool& gotByte);
    // A cancel check, one pump of the user's messages and readControlByte, as one pass.
    Wait pollBox(bool& gotByte);
    void showLostPacketsTitle();
    int fail(MessageId message);

    TransferContext& context_;
    UploadFile& file_;
    std::array<std::uint8_t, packetBufferSize> frame_{};
    std::uint8_t heldByte_ = 0;  // last control byte the box sent in this call; 0: none yet
};

}  // namespace vx20
