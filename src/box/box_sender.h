#pragma once
// The box being downloaded: it announces itself with ETB, then hands out each partition's
// header and data packets as the PC asks (ENQ) and again when the PC rejects one (NAK).
// Faults can be switched on to see how the PC copes.

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "box/box_faults.h"
#include "box/box_image.h"
#include "box/box_line.h"
#include "box/box_log.h"
#include "port/serial_link.h"

namespace vx20::box {

struct SenderFaults {
    std::size_t noiseBeforeHeader = 0;  // bytes of line noise written just before each header
    PacketRef badSum;                   // the first send of this packet carries a wrong sum
    PacketRef silentAfter;  // after sending this packet (0: the header) the box says nothing
                            // until the PC gives up, then goes on with the next partition
    PacketRef noStx;        // the reply to the request for this packet does not start with STX;
                            // the box then considers the transfer over
};

struct SenderConfig {
    LineOptions line;
    int announceTimeoutMs = 60000;  // how long to announce before giving up; 0: until stopped
    int peerTimeoutMs = 10000;      // longest wait for the PC's next request or ACK
    int settleMs = 300;             // quiet wait after a partition's last packet, for a late NAK
    int shortSettleMs = 1500;       // the same after a short last packet: the PC reads it for its
                                    // whole 1000 ms time-out, and an ETB then would spoil its end
    int silenceMs = 1500;  // the silent fault waits this long without a byte (PC gives up at 1000)
    int lingerMs = 1500;   // after the last partition: how long a NAK is still answered
    SenderFaults faults;
    BoxLog log;  // progress lines; may be empty
};

struct SendRecord {
    // Per partition: how many data frames the PC should have stored; -1 when its header was
    // never sent. The frames themselves are the image's: image[p].joined(delivered[p]).
    std::array<int, partitionCount> delivered{-1, -1, -1, -1, -1};
    std::array<int, partitionCount> resent{};  // packets sent again after a NAK
    int naks = 0;                              // NAKs the PC sent
    bool completed = false;  // every partition handed out (faults included) and the line stayed up
    std::string error;       // why it did not complete
};

class BoxSender {
  public:
    BoxSender(const BoxImage& image, SenderConfig config);

    // Plays one whole download. Ends when done, on `stop`, on a failed line or when the PC
    // stops asking.
    SendRecord run(SerialLink& link, const std::atomic<bool>* stop = nullptr);

  private:
    enum class Step { Next, EndTransfer, Failed };

    bool etbUntilAck(BoxLine& line, int timeoutMs, const Bytes* lastFrame, std::size_t partition);
    Step sendPartition(BoxLine& line, std::size_t partition);
    bool sendFrame(BoxLine& line, const Bytes& frame, bool wrongSum);
    bool fail(const std::string& why) { return failWith(record_.error, config_.log, why); }
    void say(const std::string& text) const { sayTo(config_.log, text); }

    const BoxImage& image_;
    SenderConfig config_;
    SendRecord record_;
    const Bytes* lastFrame_ = nullptr;  // the frame a NAK asks for again
    std::size_t lastPartition_ = 0;
    std::array<std::uint8_t, frameCapacity> scratch_{};  // a frame with a spoiled field
};

}  // namespace vx20::box
