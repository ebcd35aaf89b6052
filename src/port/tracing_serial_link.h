#pragma once
// A SerialLink decorator that writes a time-stamped record of everything that crosses the
// line: each byte in both directions (control bytes by name, frames by length, sum check
// and end byte), reads that timed out or failed, time-out changes, open and close. It
// passes every call through unchanged, so the exchange is the same with or without it.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "port/serial_link.h"

namespace vx20 {

class TracingSerialLink final : public SerialLink {
  public:
    // `out` stays owned by the caller and must outlive this link.
    TracingSerialLink(SerialLink& inner, std::FILE* out);
    ~TracingSerialLink() override;

    OpenStatus open(const std::string& portName, int baudRate) override;
    void setTimeouts(int readTotalMs, int writeTotalMs) override;
    ReadResult readByte(std::uint8_t& byte) override;
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override;
    std::size_t writeByte(std::uint8_t byte) override;
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override;
    void close() override;
    std::string lastErrorText() const override { return inner_.lastErrorText(); }
    std::optional<int> ownSpeed() const override { return inner_.ownSpeed(); }

  private:
    enum class Direction { In, Out };
    void stamp();
    void recordBytes(Direction direction, const std::uint8_t* data, std::size_t count,
                     std::size_t asked);
    void recordRead(const std::uint8_t* data, std::size_t asked, const ReadResult& result);

    SerialLink& inner_;
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
    std::uint64_t receivedSoFar_ = 0;  // position in the incoming byte stream
    std::uint64_t sentSoFar_ = 0;      // position in the outgoing byte stream
    std::string portName_;             // the port last opened, for the failures of a read
};

}  // namespace vx20
