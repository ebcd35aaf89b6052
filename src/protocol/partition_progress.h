#pragma once
// How the packet receiver and sender report their progress through one partition. The
// transfer turns it into the partition's bar and the window's title.

#include <cstdint>

namespace vx20 {

class PartitionProgress {
  public:
    virtual ~PartitionProgress() = default;
    // A download's header announced `packets` data packets.
    virtual void announced(std::int32_t packets) = 0;
    // One more data packet went through: received and accepted, or sent.
    virtual void packetThrough() = 0;
    // A packet's exchange is over (on an upload the header's too): `lost` packets have been
    // rejected so far in this transfer.
    virtual void lostSoFar(std::uint16_t lost) = 0;
    // The box ended the partition before its `announced` data packets went through: the
    // partition is shown as done.
    virtual void endedEarly(std::int32_t announced) = 0;
};

}  // namespace vx20
