#pragma once
// How a transfer ended, returned by runDownload and runUpload for the front ends to act
// on (exit status, notes, dialogs) without looking at any text the transfer showed.
// Fixed size: a transfer allocates nothing.

#include <array>
#include <cstdint>

#include "format/partition.h"
#include "protocol/partition_result.h"
#include "transfer/messages.h"

namespace vx20 {

enum class TransferEnding {
    Completed,    // every step done; the completion message (if any) has been shown
    PacketsLost,  // done, but the box rejected packets: shown as an error
    Failed,       // stopped by a failure whose message (`message`) has been shown
    BoxSilent,    // the box never answered; nothing has been shown about it
    Cancelled,    // stopped by a cancel request
};

struct PartitionRecord {
    bool selected = false;         // part of this transfer (every one for a download)
    std::int32_t announced = 0;    // data packets its header announced
    std::int32_t transferred = 0;  // data packets received, or sent and not rejected
    PartitionEnding ending = PartitionEnding::NotAttempted;

    // What the packet receiver or sender brought back from it.
    void take(const PartitionResult& result) {
        announced = result.announced;
        transferred = result.transferred;
        ending = result.ending;
    }
};

struct TransferOutcome {
    TransferEnding ending = TransferEnding::Failed;
    // The lost count as the title showed it (16 bits, wraps), and whether any packet was
    // lost at all, wrap or not.
    std::uint16_t lostPackets = 0;
    bool packetsLost = false;
    // The failure message that ended the transfer; None unless Failed or PacketsLost (and
    // possibly Cancelled, when a failure came with the cancel).
    MessageId message = MessageId::None;
    // In the partition table's order; all NotAttempted for a .urt upload.
    std::array<PartitionRecord, partitionCount> partitions{};
    // The single stream of a .urt upload.
    PartitionRecord urtFile{};

    bool completed() const { return ending == TransferEnding::Completed; }
    PartitionRecord& partition(Partition which) {
        return partitions[static_cast<std::size_t>(which)];
    }
    const PartitionRecord& partition(Partition which) const {
        return partitions[static_cast<std::size_t>(which)];
    }
};

}  // namespace vx20
