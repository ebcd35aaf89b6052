#pragma once
// What the command line adds to the transfer's own messages about the port: a note when
// the port keeps a speed of its own, and below a port failure the port's name with the
// system's reason.

#include <cstdio>
#include <string>

#include "port/serial_link.h"

namespace vx20 {
enum class MessageId : std::uint8_t;
}

namespace vx20::cli {

// Passes every call through to `inner`; after an open that succeeded on a port that keeps
// its own speed, prints a note saying so to `out`.
class OwnSpeedNoticeLink final : public SerialLink {
  public:
    OwnSpeedNoticeLink(SerialLink& inner, std::FILE* out) : inner_(inner), out_(out) {}

    OpenStatus open(const std::string& portName, int baudRate) override;
    void setTimeouts(int readTotalMs, int writeTotalMs) override {
        inner_.setTimeouts(readTotalMs, writeTotalMs);
    }
    ReadResult readByte(std::uint8_t& byte) override { return inner_.readByte(byte); }
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override {
        return inner_.readBlock(buffer, size);
    }
    std::size_t writeByte(std::uint8_t byte) override { return inner_.writeByte(byte); }
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override {
        return inner_.writeBlock(data, size);
    }
    void close() override { inner_.close(); }
    std::string lastErrorText() const override { return inner_.lastErrorText(); }
    std::optional<int> ownSpeed() const override { return inner_.ownSpeed(); }

  private:
    SerialLink& inner_;
    std::FILE* out_;
};

// The port as the user knows it: its setting, with the device it stands for when that is
// another name ("COM3 (/dev/ttyS2)").
std::string portDescription(const std::string& port);

// The line printed below the message `shown`: for a failure of the port itself (it cannot
// be opened or set up, or a read of it failed) the port and the system's `reason`
// ("/dev/ttyACM0: No such file or directory"); empty for any other message.
std::string portFailureNote(MessageId shown, const std::string& port, const std::string& reason);

}  // namespace vx20::cli
