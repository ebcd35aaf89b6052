#pragma once
// Watches the emulated box's side of the line (its LineObserver) and keeps what the
// benchmark reports: the bytes each way, the PC's turnaround per packet and the time from
// one data packet to the next.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "box/box_line.h"

namespace vx20::bench {

enum class Direction { Download, Upload };

class LineRecorder final : public box::LineObserver {
  public:
    // `secondsPerByte`: a byte's time on the paced line, 0 when unpaced.
    LineRecorder(Direction direction, double secondsPerByte);

    void wrote(const std::uint8_t* data, std::size_t size) override;
    void read(const std::uint8_t* data, std::size_t size) override;

    std::size_t bytesWritten() const { return bytesWritten_; }
    std::size_t bytesRead() const { return bytesRead_; }
    // Turnarounds in microseconds. Download: from the last byte of a data packet to the next
    // ENQ or NAK. Upload: from a request (ENQ) to the first byte of the packet sent for it.
    const std::vector<double>& turnaroundsUs() const { return turnarounds_; }
    // The box's own pauses, in seconds: from one of its writes to the next with nothing read
    // in between (the PC had nothing to say), less the second write's time on the wire. In a
    // download these are the tick between the first two announcing ETBs, the first of which
    // the PC lets pass, and the settle after each partition for a late NAK.
    double boxPauseSeconds() const { return boxPauseSeconds_; }
    // Seconds from one data packet to the next within a partition, summed, and their number.
    double cycleSeconds() const { return cycleSeconds_; }
    std::size_t cycles() const { return cycles_; }

  private:
    using Clock = std::chrono::steady_clock;
    Direction direction_;
    double secondsPerByte_;
    bool readSinceWrite_ = true;  // nothing written yet: no pause to count
    Clock::time_point lastWriteAt_{};
    double boxPauseSeconds_ = 0;
    std::size_t bytesWritten_ = 0;
    std::size_t bytesRead_ = 0;
    std::vector<double> turnarounds_;
    bool awaitingAnswer_ = false;  // a packet (download) or a request (upload) is out
    Clock::time_point sentAt_{};
    bool inDataPhase_ = false;  // the last event was a data packet of the same partition
    Clock::time_point lastPacketAt_{};
    double cycleSeconds_ = 0;
    std::size_t cycles_ = 0;
};

}  // namespace vx20::bench
