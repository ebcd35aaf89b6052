#pragma once
// The serial port as the transfers see it. Backends: the termios port (platform/posix) and a
// scripted fake with a virtual clock (tests/support). The transfers never touch the OS.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vx20 {

// What a read brought. `count` bytes arrived; `failed` is set when the read itself failed
// (device gone, hang-up, I/O error), which is never the same as a silent line.
struct ReadResult {
    std::size_t count = 0;
    bool failed = false;
};

// Why `open` failed, so that the caller can show the matching message.
enum class OpenStatus {
    Ok,
    CannotOpen,      // the port is absent, busy or not permitted
    CannotGetState,  // its line settings cannot be read
    CannotSetState,  // its line settings cannot be set (for instance an unsupported speed)
};

// How the line settings a port reports after they were set compare with those asked for.
enum class LineCheck {
    Taken,          // all of them
    OwnSpeed,       // all but the speed, which stayed where it was: the driver cannot change
                    // it (USB gadgets, some simple USB adapters), and it carries the bytes at
                    // whatever speed the line really runs
    FormatRefused,  // not 8N1, or not raw: bytes would be changed or lost
    SpeedRefused,   // the speed went elsewhere than asked: the driver chose another one
};

class SerialLink {
  public:
    virtual ~SerialLink() = default;

    // Opens `portName` ("COM1".."COM12", or a device path containing "/") for exclusive
    // use and sets 8N1 raw at `baudRate`, no flow control. On failure nothing stays open.
    // A link that is open already refuses (CannotOpen) and stays open as it was.
    virtual OpenStatus open(const std::string& portName, int baudRate) = 0;

    // Total time-outs in milliseconds for every later read and write; 0 means none (wait
    // for as long as it takes).
    virtual void setTimeouts(int readTotalMs, int writeTotalMs) = 0;

    // Returns with one byte as soon as one is there, or with count 0 when the total read
    // time-out has run out.
    virtual ReadResult readByte(std::uint8_t& byte) = 0;

    // Returns as soon as `size` bytes have arrived, or when the total read time-out
    // (counted from the call) runs out, with the bytes that did arrive.
    virtual ReadResult readBlock(std::uint8_t* buffer, std::size_t size) = 0;

    // Return the number of bytes written; 0 is a failure.
    virtual std::size_t writeByte(std::uint8_t byte) = 0;
    virtual std::size_t writeBlock(const std::uint8_t* data, std::size_t size) = 0;

    // After an open that succeeded: the speed the port kept when its driver cannot change
    // the speed (LineCheck::OwnSpeed), 0 when that is not a standard rate; none when the
    // port took the speed asked for.
    virtual std::optional<int> ownSpeed() const { return std::nullopt; }

    // Frees the port. Harmless when nothing is open.
    virtual void close() = 0;

    // The operating system's own words for the last failure, or empty (for example
    // "Device or resource busy"). Used to say more than the fixed message text.
    virtual std::string lastErrorText() const { return {}; }
};

// What to tell the user of a port that kept its own speed (SerialLink::ownSpeed) when
// `askedBaudRate` was asked for.
std::string ownSpeedText(int ownSpeed, int askedBaudRate);

}  // namespace vx20
