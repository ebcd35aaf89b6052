#pragma once
// The box being uploaded: it answers the PC's ETB with ACK, asks for each partition's header
// and data packets with ENQ, checks every data packet's sum and end byte, rejects a bad one
// with NAK (and asks again with ENQ), and keeps every frame it accepted. Faults can be
// switched on to see how the PC copes.

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "box/box_faults.h"
#include "box/box_image.h"
#include "box/box_line.h"
#include "box/box_log.h"
#include "port/serial_link.h"

namespace vx20::box {

struct ReceiverFaults {
    int ignoreEtbs = 0;       // the first ETBs of the transfer get no answer
    PacketRef nakOnce;        // this packet is rejected the first time it comes, sound or not
    bool silent = false;      // the box reads but never answers
    PacketRef endEarlyAfter;  // after accepting this packet (0: the header) the box sends
                              // `earlyEndByte` instead of ENQ and asks no more in the partition
    std::uint8_t earlyEndByte = 0x18;  // any byte but ENQ and NAK
};

struct ReceiverConfig {
    LineOptions line;
    // The partitions the PC will send, as ticked on its side; a box learns the partition from
    // the order, and the Eeprom Database count rule depends on it.
    std::array<bool, partitionCount> partitions{true, true, true, true, true};
    int urtCount = -1;          // >= 0: a .urt upload, one stream of this many data packets
    int callTimeoutMs = 60000;  // how long to wait for the PC's first ETB; 0: until stopped
    int peerTimeoutMs = 10000;  // longest wait for the PC's next frame or control byte
    ReceiverFaults faults;
    BoxLog log;  // progress lines; may be empty
};

struct ReceivedPartition {
    bool received = false;  // its header came
    int announced = 0;     // data packets expected (from the header's count byte, or the URT count)
    ImagePartition image;  // the header frame and every accepted data frame, in order
    int rejected = 0;      // packets answered with NAK
    int badFrames = 0;     // packets whose sum or end byte was wrong, or that came incomplete

    bool complete() const {
        return received && static_cast<int>(image.dataFrameCount()) == announced;
    }
};

struct ReceiveRecord {
    std::array<ReceivedPartition, partitionCount> partitions;  // an image set upload
    ReceivedPartition urt;                                     // a .urt upload
    bool ended = false;                                        // the PC's final ENQ came
    bool completed = false;  // every expected partition complete and the final ENQ came
    std::string error;       // why it did not complete

    // True when no packet came with a wrong sum or end byte.
    bool allSumsHeld() const;
};

class BoxReceiver {
  public:
    explicit BoxReceiver(ReceiverConfig config);

    // Plays one whole upload. Ends at the PC's final ENQ, on `stop`, on a failed line or when
    // the PC stops sending.
    ReceiveRecord run(SerialLink& link, const std::atomic<bool>* stop = nullptr);

  private:
    enum class Step { Next, Ended, Failed };

    bool waitFirstEtb(BoxLine& line);
    Step waitNextPartition(BoxLine& line, const char* name);
    Step receivePartition(BoxLine& line, ReceivedPartition& target, std::size_t index,
                          const char* name);
    bool readHeader(BoxLine& line, ReceivedPartition& target, std::size_t index, const char* name);
    bool fail(const std::string& why) { return failWith(record_.error, config_.log, why); }
    bool failOn(LineStatus status, const std::string& quietWhy);
    void say(const std::string& text) const { sayTo(config_.log, text); }

    ReceiverConfig config_;
    ReceiveRecord record_;
    std::optional<std::uint8_t> pending_;  // a control byte met while waiting for a frame
    std::array<std::uint8_t, frameCapacity> frame_{};
};

}  // namespace vx20::box
