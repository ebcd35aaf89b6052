#pragma once
// Receives one partition from the box during a download: asks for the header packet, then
// for each announced data packet with ENQ (or NAK after a rejected one), checks every
// frame and stores each accepted one in the partition file.

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/output_file.h"
#include "protocol/frame.h"
#include "protocol/partition.h"
#include "transfer/transfer_context.h"
#include "transfer/transfer_outcome.h"

namespace vx20 {

using PacketBuffer = std::array<std::uint8_t, packetBufferSize>;

// True when a data read of `packetLength` + 21 bytes fits the 3000-byte receive buffer.
bool packetLengthFits(std::uint32_t packetLength);

// Tells the user that `packetLength` is too large for the receive buffer (caption "Error"),
// a failure that ends the transfer.
void showPacketLengthTooLarge(TransferContext& context, std::uint32_t packetLength);

// The PC's side of a download's partitions. Holds the three packet buffers, so that nothing
// is allocated per packet; the caller keeps one receiver for the whole transfer.
class PacketReceiver {
  public:
    // Sends ENQ and reads the header packet. On success copies the header frame (from its
    // STX through its ETX) into `frame`, sets the partition's bar range to 0 .. N, stores N
    // in `announced` and returns the frame's length H (at least 9). On failure shows why
    // and returns 1, which is never a valid H.
    int receiveHeaderPacket(TransferContext& context, Partition partition, PacketBuffer& frame,
                            std::int32_t& announced);

    // Receives the header and the announced data packets of `partition` into `file`, which
    // the caller has created and closes. Returns 0 when the partition ended as received, 1
    // on a failure (already shown) or a cancel. Leaves the read and write time-outs at
    // 1000 ms.
    int receivePartition(TransferContext& context, Partition partition, OutputFile& file);

    // The same, telling in `record` what the header announced, how many data packets were
    // accepted and how the partition ended.
    int receivePartition(TransferContext& context, Partition partition, OutputFile& file,
                         PartitionRecord& record);

  private:
    PacketBuffer receive_{};      // each data reply as it came from the line
    PacketBuffer frame_{};        // the frame that goes to the file
    PacketBuffer headerReply_{};  // the reply to the header request, noise included
};

}  // namespace vx20
