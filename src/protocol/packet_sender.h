#pragma once
// The PC's side of one partition during an upload: answers the box's ENQ and NAK with
// frames copied out of the file being sent, reports each packet and counts rejections.

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/frame.h"
#include "image/upload_file.h"
#include "protocol/packet_line.h"
#include "protocol/partition_progress.h"
#include "protocol/partition_result.h"

namespace vx20 {

class PacketSender {
  public:
    PacketSender(PacketLine& line, UploadFile& file) : line_(line), file_(file) {}

    // Sends the header frame (`headerLength` is its L; it begins after the first `headerAt`
    // bytes of the file) and `count` data packets as the box asks for them. The partition
    // ends Complete when all went out, CutShortByBox when the box fell silent, or Failed on
    // a cancel, a failed read (CannotReadPort) or a write that reports nothing
    // (HeaderNotSent, PacketNotSent). Leaves the read and write time-outs at 1000 ms.
    PartitionResult sendPartition(std::int32_t count, std::uint16_t headerLength,
                                  std::size_t headerAt, PartitionProgress& progress);

    // Fills the frame buffer with one frame of `length` + 9 bytes from the file: drops
    // `skip` bytes, then everything before the next STX; bytes past the end of the file
    // read as 0xFF. Nothing is checked: whatever the file holds is sent.
    // Returns how many bytes of the file the frame took (0 past the end of the file).
    std::size_t readPacketFromFile(std::size_t length, std::size_t skip);

    const std::uint8_t* frame() const { return frame_.data(); }

  private:
    enum class Wait { Send, Silent, Stop };
    Wait waitForHeaderRequest();
    Wait waitForDataRequest(std::int64_t& index);
    // One read after the last data packet: a NAK steps back to send it again (Send);
    // anything else, or nothing within the time-out, ends the partition (Silent).
    Wait waitForLastPacketVerdict(std::int64_t& index);
    // Send: the read went through (`gotByte` says whether a byte came); Stop: cancelled or
    // the read failed (`stopReason_` says which).
    Wait readControlByte(bool& gotByte);
    // A cancel check, one pump of the user's messages and readControlByte, as one pass.
    Wait pollBox(bool& gotByte);
    Wait stop(PartitionFailure reason);

    PacketLine& line_;
    UploadFile& file_;
    std::array<std::uint8_t, packetBufferSize> frame_{};
    std::uint8_t heldByte_ = 0;  // last control byte the box sent in this call; 0: none yet
    // How far a NAK steps the file back: the bytes the last data packet took from the file.
    // A full packet takes 2069; a shorter last frame of a partition takes fewer, and stepping
    // back 2069 would send bytes from the middle of the packets before it.
    std::size_t stepBackBytes_ = fullPacketSize;
    PartitionFailure stopReason_ = PartitionFailure::None;  // why the last wait stopped
};

}  // namespace vx20
