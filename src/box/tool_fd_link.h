#pragma once
// A SerialLink over a plain file descriptor (a pseudo-terminal master, or a serial device
// opened by path), for the vx20-box tool. Reads and writes block in poll() with the total
// time-outs in force; a hang-up or an I/O error is a failure, never a silent line.

#include <string>

#include "link/serial_link.h"

namespace vx20::box {

class FdSerialLink : public SerialLink {
  public:
    FdSerialLink() = default;
    // Takes over an open descriptor (made non-blocking here); it is closed by close().
    explicit FdSerialLink(int fd);
    ~FdSerialLink() override;
    FdSerialLink(const FdSerialLink&) = delete;
    FdSerialLink& operator=(const FdSerialLink&) = delete;

    // Opens a serial device by path, raw 8N1 at `baudRate`, no flow control.
    OpenStatus open(const std::string& portName, int baudRate) override;
    void setTimeouts(int readTotalMs, int writeTotalMs) override;
    ReadResult readByte(std::uint8_t& byte) override;
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override;
    std::size_t writeByte(std::uint8_t byte) override;
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override;
    void close() override;
    std::string lastErrorText() const override { return error_; }

    int descriptor() const { return fd_; }

  private:
    int fd_ = -1;
    int readTimeoutMs_ = 0;
    int writeTimeoutMs_ = 0;
    std::string error_;
};

}  // namespace vx20::box
