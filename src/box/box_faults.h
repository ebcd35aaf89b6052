#pragma once
// Where a fault of the emulator strikes: one data packet of one partition.

#include <cstddef>

namespace vx20::box {

// Data packets are numbered from 1 within their partition; packet 0 stands for the header.
// The one stream of a .urt upload counts as partition 0.
struct PacketRef {
    int partition = -1;  // 0..4 in transfer order; -1: the fault is off
    int packet = 0;

    bool active() const { return partition >= 0; }
    bool matches(std::size_t partitionIndex, int packetNumber) const {
        return active() && static_cast<std::size_t>(partition) == partitionIndex &&
               packet == packetNumber;
    }
};

}  // namespace vx20::box
