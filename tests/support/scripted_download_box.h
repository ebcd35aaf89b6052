#pragma once
// Plays the box's side of a download on the fake link: announces itself with ETB, sends
// ETB before each partition, answers ENQ with the next reply of the partition's script
// and NAK with the same reply again.

#include <cstdint>
#include <vector>

#include "support/fake_serial_link.h"
#include "support/frame_builder.h"

namespace vx20::test {

class ScriptedDownloadBox {
  public:
    using Bytes = frames::Bytes;

    struct Reply {
        Bytes bytes;           // what the box sends; empty: it stays silent
        int corruptTimes = 0;  // sent spoilt this many times (first and after NAK), then as it is
        Bytes spoilt = {};     // what is sent while spoilt; empty: `bytes` with a wrong sum
    };
    struct PartitionScript {
        std::vector<Reply> replies;  // the first answers the header request
        bool sendsReady = true;      // false: no ETB before this partition (the box is silent)
    };

    // A partition with a header announcing `countByte` x 16 packets (`offsetByte` V) and
    // `dataPackets` full data packets for `packetLength`, seeds base+1, base+2, ...
    static PartitionScript partition(std::uint8_t countByte, int dataPackets,
                                     std::size_t packetLength = 2048, std::uint32_t seedBase = 0,
                                     std::uint8_t offsetByte = 9);

    // Installs itself as the link's onWrite.
    explicit ScriptedDownloadBox(FakeSerialLink& link);

    // The announcement: one ETB for each stage of the PC's wait.
    void announce();
    // Serves partition `index` from now on, as if its ETB had been answered (for tests of
    // the receiver alone).
    void serveFrom(int index);

    std::vector<PartitionScript> partitions;
    std::int64_t readyDelayMs = 100;       // ETB before the first partition, after the ACK
    std::int64_t nextReadyDelayMs = 2500;  // ETB for the next partition after the last reply

    // Observations.
    int acks = 0;
    int enqs = 0;
    int naks = 0;
    int current = -1;  // partition being served
    int requests = 0;  // ENQ and NAK in the current partition, header request included

  private:
    void onWrite(const Bytes& written);
    void serve(Reply& reply, bool last);
    void sendReady(int partitionIndex, std::int64_t delayMs);

    FakeSerialLink& link_;
    int next_ = 0;  // reply the next ENQ gets
    int lastServed_ = -1;
};

}  // namespace vx20::test
