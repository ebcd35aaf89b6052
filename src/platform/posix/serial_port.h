#pragma once
// The serial link on a termios device: a serial port, a USB adapter or one side of a
// pseudo-terminal.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "port/serial_link.h"

namespace vx20 {

class PosixSerialLink final : public SerialLink {
  public:
    PosixSerialLink() = default;
    ~PosixSerialLink() override;
    PosixSerialLink(const PosixSerialLink&) = delete;
    PosixSerialLink& operator=(const PosixSerialLink&) = delete;

    // Takes over an open descriptor (the emulator's side of a pseudo-terminal, for one):
    // makes it non-blocking and, where it is a terminal, raw; closes it when done. Reads
    // and writes behave as on an opened port. Returns null for a negative descriptor.
    static std::unique_ptr<PosixSerialLink> adoptDescriptor(int fd);

    // Opens the device for `portName` (see platform::devicePathForPort) for this program alone:
    // TIOCEXCL keeps out other openers, flock() also keeps out root and other programs
    // that lock. Then raw 8N1 at `baudRate`, no flow control, RTS and DTR dropped; a port
    // whose driver keeps its own speed is opened all the same (see ownSpeed()).
    // CannotOpen: unknown name, absent, not permitted or busy; CannotGetState: not a
    // terminal, or no UART behind the name; CannotSetState: a speed the system cannot set
    // or the port refuses, or a byte format or raw mode the port did not take.
    // On failure nothing stays open and lastErrorText() says why. While this link is open
    // a second open is refused (CannotOpen) and the port stays open as it was.
    OpenStatus open(const std::string& portName, int baudRate) override;

    // Totals in milliseconds, counted from the start of each read or write; 0 = no limit.
    void setTimeouts(int readTotalMs, int writeTotalMs) override;

    // Return the moment the last byte asked for has arrived, taking whatever is there in
    // one system call; on a silent line after the read time-out with the bytes that came.
    // `failed` when the line itself fails: an I/O error, a hang-up, or end of file (the
    // other side of a pseudo-terminal closed). Interrupted calls are resumed against the
    // same deadline.
    ReadResult readByte(std::uint8_t& byte) override;
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override;

    // Write everything, waiting for room within the write time-out. Return the count
    // written: all of it, what went out before the time-out ran out, or 0 when the line
    // failed.
    std::size_t writeByte(std::uint8_t byte) override;
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override;

    // Releases the lock and the exclusive use and closes. Harmless when closed.
    void close() override;

    std::string lastErrorText() const override { return lastError_; }
    std::optional<int> ownSpeed() const override { return ownSpeed_; }

    bool isOpen() const { return fd_ >= 0; }
    // The open descriptor, or -1; for checks of the device settings.
    int descriptor() const { return fd_; }

  private:
    using Clock = std::chrono::steady_clock;
    using Deadline = std::optional<Clock::time_point>;  // none: wait for as long as it takes
    enum class WaitResult { Ready, TimedOut, Failed };

    static Deadline deadlineAfter(int totalMs);
    WaitResult waitFor(short events, Deadline deadline);
    OpenStatus failOpen(OpenStatus status, std::string reason);
    ReadResult failRead(std::size_t count, std::string reason);

    int fd_ = -1;
    bool locked_ = false;     // flock held
    bool exclusive_ = false;  // TIOCEXCL set
    int readTimeoutMs_ = 0;
    int writeTimeoutMs_ = 0;
    std::optional<int> ownSpeed_;
    std::string lastError_;
};

}  // namespace vx20
