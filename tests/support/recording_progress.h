#pragma once
// A PartitionProgress that records what the packet receiver or sender reported, for tests
// of the two on their own.

#include <cstdint>
#include <vector>

#include "protocol/partition_progress.h"

namespace vx20::test {

class RecordingProgress : public vx20::PartitionProgress {
  public:
    std::int32_t announcedPackets = -1;  // -1: no header announced anything
    std::int32_t through = 0;            // data packets that went through
    std::int32_t endedEarlyAt = -1;      // -1: the box did not end the partition early
    std::vector<std::uint16_t> lost;     // the count reported after each packet, in order

    // Where the partition's bar stands: full when the box ended it early, else one step
    // per packet through.
    std::int32_t position() const { return endedEarlyAt >= 0 ? endedEarlyAt : through; }

    void announced(std::int32_t packets) override { announcedPackets = packets; }
    void packetThrough() override { ++through; }
    void lostSoFar(std::uint16_t count) override { lost.push_back(count); }
    void endedEarly(std::int32_t announced) override { endedEarlyAt = announced; }
};

}  // namespace vx20::test
