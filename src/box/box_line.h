#pragma once
// The box's hold on the serial line: short single reads so a stop request is seen quickly,
// optional pacing of writes to a baud rate, and a frame read driven by the length field.
// Time is counted in read ticks rather than on a clock, so a fake line's virtual clock and
// a real port give the same behaviour.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "port/serial_link.h"

namespace vx20::box {

// Told of the box's traffic as it happens: every write once its last byte is out, every
// read that brought bytes the moment it returned (before any pacing). For measurements
// such as the PC's turnaround; none by default.
class LineObserver {
  public:
    virtual ~LineObserver() = default;
    virtual void wrote(const std::uint8_t* data, std::size_t size) = 0;
    virtual void read(const std::uint8_t* data, std::size_t size) = 0;
};

// Line settings common to both directions of the emulator.
struct LineOptions {
    int tickMs = 100;           // one read's time-out; a stop request is seen within one tick
    int writeTimeoutMs = 2000;  // total time-out of one write
    // > 0: the line carries no more than this baud rate (8N1) either way. Written bytes are
    // handed over a chunk at a time when they would have left the wire, and bytes read are
    // taken only once they would have arrived, so a packet ends no earlier than on a real line.
    int paceBaud = 0;
    LineObserver* observer = nullptr;  // none: nothing is told
};

enum class LineStatus { Byte, Quiet, Stopped, Failed };

enum class FrameStatus {
    Frame,       // a frame from STX to its length field's end byte position
    Control,     // ETB or ENQ came while waiting for STX: the PC has moved on
    Incomplete,  // STX came but the rest did not arrive in time
    Quiet,       // nothing at all within the time-out
    Stopped,
    Failed,
};

class BoxLine {
  public:
    BoxLine(SerialLink& link, const LineOptions& options, const std::atomic<bool>* stop);

    // One read of at most one tick.
    LineStatus readByte(std::uint8_t& byte);
    // Writes all bytes (paced when asked); false when the line refused them.
    bool write(const std::uint8_t* data, std::size_t size);
    bool writeByte(std::uint8_t byte) { return write(&byte, 1); }

    // Reads one frame into `buffer` (frameCapacity bytes): skips anything but STX (and
    // returns on ETB or ENQ when `controlEnds`), then reads by the length field. `timeoutMs`
    // bounds the wait for STX and, again, the rest of the frame. `size` gets the bytes read;
    // `control` the control byte for FrameStatus::Control. Within the frame, `timeoutMs` is the
    // longest gap without a byte.
    FrameStatus readFrame(std::uint8_t* buffer, std::size_t& size, int timeoutMs, bool controlEnds,
                          std::uint8_t& control);

    // Reads and drops everything until the line has been quiet for `quietMs`.
    LineStatus waitQuiet(int quietMs);

    bool stopRequested() const { return stop_ != nullptr && stop_->load(); }
    int tickMs() const { return options_.tickMs; }

  private:
    using Clock = std::chrono::steady_clock;
    // `inFrame`: the bytes follow the frame's STX back to back, as the PC writes a frame.
    LineStatus readExact(std::uint8_t* buffer, std::size_t size, int timeoutMs, bool inFrame);
    bool writePaced(const std::uint8_t* data, std::size_t size);
    // Tells the observer, then (when paced) waits until `size` bytes would have arrived:
    // right behind the bytes before them when `continuing`, else from the moment they came.
    void arrived(const std::uint8_t* data, std::size_t size, bool continuing);
    Clock::duration wireTime(std::size_t bytes) const;

    SerialLink& link_;
    LineOptions options_;
    const std::atomic<bool>* stop_;
    Clock::time_point sendWireFree_{};     // when the last byte written has left the wire
    Clock::time_point receiveWireFree_{};  // when the last byte read has come in
};

}  // namespace vx20::box
