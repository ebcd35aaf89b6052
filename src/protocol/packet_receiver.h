#pragma once
// Receives one partition from the box during a download: asks for the header packet, then
// for each announced data packet with ENQ (or NAK after a rejected one), checks every
// frame and stores each accepted one in the partition file.

#include <array>
#include <cstddef>
#include <cstdint>

#include "format/frame.h"
#include "format/partition.h"
#include "image/output_file.h"
#include "protocol/packet_line.h"
#include "protocol/partition_progress.h"
#include "protocol/partition_result.h"
#include "settings/settings.h"

namespace vx20 {

using PacketBuffer = std::array<std::uint8_t, packetBufferSize>;

// True when a data read of `packetLength` + 21 bytes fits the 3000-byte receive buffer.
bool packetLengthFits(std::uint32_t packetLength);

// The header step: its failure (None when a header came), the frame's length H and N.
struct HeaderReceipt {
    PartitionFailure failure = PartitionFailure::None;
    std::size_t length = 0;
    std::int32_t announced = 0;
};

// The PC's side of a download's partitions. Holds the three packet buffers, so that nothing
// is allocated per packet; the caller keeps one receiver for the whole transfer.
class PacketReceiver {
  public:
    // Sends ENQ and reads the header packet. When one came, copies its frame (from its STX
    // through its ETX) into `frame` and tells `progress` the N it announces. Otherwise the
    // failure is CannotReadPort, HeaderNotReceived, HeaderInvalid or Cancelled.
    HeaderReceipt receiveHeaderPacket(PacketLine& line, Partition partition,
                                      PartitionProgress& progress, PacketBuffer& frame);

    // Receives the header and the announced data packets of `partition` into `file`, which
    // the caller has created and closes. PacketLength is read from `settings` once the header
    // is in: config.ini may have changed since the transfer began. Leaves the read and write
    // time-outs at 1000 ms.
    PartitionResult receivePartition(PacketLine& line, const Settings& settings,
                                     Partition partition, OutputFile& file,
                                     PartitionProgress& progress);

  private:
    PacketBuffer receive_{};      // each data reply as it came from the line
    PacketBuffer frame_{};        // the frame that goes to the file
    PacketBuffer headerReply_{};  // the reply to the header request, noise included
};

}  // namespace vx20
