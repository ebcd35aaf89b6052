#pragma once
// A SerialLink decorator that lets a cancel request end a long read early, and lets a
// front end run while a read waits. The transfers test `cancelRequested` only between
// reads, and a read may wait up to 15 seconds (or without limit); this link cuts every
// read into short slices of the same total time, calls the front end's pump between them,
// and returns, with what has arrived, once the flag is set. The transfer then sees the
// flag at its next poll. What is read and written, and when a read ends, are unchanged.
// A slice that the port ends early without a byte is waited out, so that no port, however
// its driver answers, makes the wait a busy loop.

#include <atomic>
#include <cstdint>
#include <string>

#include "port/message_pump.h"
#include "port/serial_link.h"

namespace vx20 {

class InterruptibleLink final : public SerialLink {
  public:
    InterruptibleLink(SerialLink& inner, const std::atomic<int>& cancelRequested);
    // Without a flag until watch() names one: reads then run their whole time-out.
    explicit InterruptibleLink(SerialLink& inner);
    void watch(const std::atomic<int>& cancelRequested) { cancelRequested_ = &cancelRequested; }

    // While set, reads wait in slices of `sliceMs` and `pump` is called after every slice
    // that ended with the read still waiting, so that a front end stays alive during a
    // long read (the pump may set the cancel flag). Null (or sliceMs <= 0) stops it and
    // brings back the plain slice.
    void setIdlePump(MessagePump* pump, int sliceMs);

    OpenStatus open(const std::string& portName, int baudRate) override;
    void setTimeouts(int readTotalMs, int writeTotalMs) override;
    ReadResult readByte(std::uint8_t& byte) override;
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override;
    std::size_t writeByte(std::uint8_t byte) override { return inner_.writeByte(byte); }
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override {
        return inner_.writeBlock(data, size);
    }
    void close() override { inner_.close(); }
    std::string lastErrorText() const override { return inner_.lastErrorText(); }
    std::optional<int> ownSpeed() const override { return inner_.ownSpeed(); }

  private:
    void applySlice(int sliceMs);

    SerialLink& inner_;
    const std::atomic<int>* cancelRequested_;
    MessagePump* pump_ = nullptr;
    int sliceMs_;          // longest single wait
    int readTotalMs_ = 0;  // the time-out the transfer asked for; 0 waits without limit
    int writeTotalMs_ = 0;
    int appliedSliceMs_ = -1;  // read time-out last handed to the inner link
};

}  // namespace vx20
