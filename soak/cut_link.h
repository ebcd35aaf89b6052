#pragma once
// The box's end of the line, able to be cut off like a pulled cable: after a chosen number
// of bytes (read and written together) it closes the line, so the PC's port hangs up in the
// middle of whatever it was doing. It also notes when the box last wrote a byte: what the
// PC's time-outs count from.

#include <atomic>
#include <chrono>
#include <optional>

#include "port/serial_link.h"

namespace vx20::soak {

class CutLink : public SerialLink {
  public:
    using Clock = std::chrono::steady_clock;

    CutLink(SerialLink& inner, std::optional<std::size_t> cutAtByte);

    OpenStatus open(const std::string&, int) override { return OpenStatus::CannotOpen; }
    void setTimeouts(int readTotalMs, int writeTotalMs) override;
    ReadResult readByte(std::uint8_t& byte) override { return readBlock(&byte, 1); }
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override;
    std::size_t writeByte(std::uint8_t byte) override { return writeBlock(&byte, 1); }
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override;
    void close() override;

    // The PC has opened its port: from here bytes count (a cut at byte 0 strikes now).
    void start();

    bool cut() const { return cut_.load(); }
    // When the line was cut; when the box last wrote a byte (or the PC opened the port).
    Clock::time_point cutTime() const { return at(cutNs_); }
    Clock::time_point lastWrite() const { return at(writeNs_); }
    bool wroteAnything() const { return wrote_.load(); }

  private:
    static Clock::time_point at(const std::atomic<long long>& ns);
    static long long now();
    void count(std::size_t bytes, bool written);

    SerialLink& inner_;
    std::optional<std::size_t> cutAtByte_;
    std::size_t moved_ = 0;
    std::atomic<bool> cut_{false};
    std::atomic<long long> cutNs_{0};
    std::atomic<long long> writeNs_{0};
    std::atomic<bool> wrote_{false};
};

}  // namespace vx20::soak
