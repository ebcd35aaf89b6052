#pragma once
// The serial link on a Windows COM port (a built-in port or a USB adapter's driver).

#include <chrono>
#include <optional>
#include <string>

#include "port/message_pump.h"
#include "port/serial_link.h"

namespace vx20 {

class Win32SerialLink final : public SerialLink {
  public:
    Win32SerialLink() = default;
    ~Win32SerialLink() override;
    Win32SerialLink(const Win32SerialLink&) = delete;
    Win32SerialLink& operator=(const Win32SerialLink&) = delete;

    // Opens the device for `portName` (see devicePathForPort) for reading and writing,
    // shared with no one, then raw 8N1 at `baudRate`, no flow control, RTS and DTR off; a
    // port whose driver keeps its own speed is opened all the same (see ownSpeed()).
    // CannotOpen: unknown name, absent or held by another program; CannotGetState: the
    // device is no serial port (or its driver is gone); CannotSetState: a speed or setting
    // the port refuses, or a byte format it did not take. On failure nothing stays open and
    // lastErrorText() says why, in the system's words where the system refused. While this
    // link is open a second open is refused (CannotOpen) and the port stays open as it was.
    OpenStatus open(const std::string& portName, int baudRate) override;

    // Totals in milliseconds, counted from the start of each read or write; 0 = no limit.
    // The port gets them at once, as total time-outs without multipliers.
    void setTimeouts(int readTotalMs, int writeTotalMs) override;

    // Return the moment the last byte asked for has arrived; on a silent line after the
    // read time-out with the bytes that came. `failed` when ReadFile fails, or when a read
    // came back short and the port can no longer report its state: some drivers (and
    // wine) show a port that went away as a silent one.
    ReadResult readByte(std::uint8_t& byte) override;
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override;

    // Write everything within the write time-out. Return the count written: all of it,
    // what went out before the time-out ran out, or 0 when the write failed.
    std::size_t writeByte(std::uint8_t byte) override;
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override;

    // Closes the port. Harmless when closed.
    void close() override;

    std::string lastErrorText() const override { return lastError_; }
    std::optional<int> ownSpeed() const override { return ownSpeed_; }

    // While set, a wait longer than `sliceMs` is cut into slices of that length and
    // `pump` is called between them, so that a front end stays alive during a long read.
    // What is read and when the wait ends do not change. Null (or sliceMs <= 0) stops it.
    void setIdlePump(MessagePump* pump, int sliceMs);

    bool isOpen() const { return handle_ != nullptr; }

  private:
    using Clock = std::chrono::steady_clock;
    using Deadline = std::optional<Clock::time_point>;  // none: wait for as long as it takes

    static Deadline deadlineAfter(int totalMs);
    // The length of the next single wait of the port before `deadline`: 0 when it has
    // passed, else at most a pump slice, or the longest single wait.
    unsigned long nextWaitMs(Deadline deadline) const;
    // Gives the port these waits, unless they are in force already.
    bool useWaits(unsigned long readMs, unsigned long writeMs);
    bool portStillThere();
    // Calls the pump between two slices; false when the pump closed the port.
    bool pumpBetweenSlices();
    OpenStatus failOpen(OpenStatus status, std::string reason);
    ReadResult failRead(std::size_t count, std::string reason);

    void* handle_ = nullptr;  // HANDLE; null when closed
    int readTimeoutMs_ = 0;
    int writeTimeoutMs_ = 0;
    unsigned long readWaitInForce_ = 0;  // the port's current constants; 0 = not yet set
    unsigned long writeWaitInForce_ = 0;
    MessagePump* pump_ = nullptr;
    int pumpSliceMs_ = 0;
    std::optional<int> ownSpeed_;
    std::string lastError_;
};

}  // namespace vx20
