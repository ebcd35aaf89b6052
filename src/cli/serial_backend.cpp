#include "cli/serial_backend.h"

namespace vx20::cli {

namespace {

// Stands in until the termios backend is part of the build: every open fails, and says why.
class UnavailableSerialLink final : public SerialLink {
  public:
    OpenStatus open(const std::string& /*portName*/, int /*baudRate*/) override {
        return OpenStatus::CannotOpen;
    }
    void setTimeouts(int /*readTotalMs*/, int /*writeTotalMs*/) override {}
    ReadResult readByte(std::uint8_t& /*byte*/) override { return {0, true}; }
    ReadResult readBlock(std::uint8_t* /*buffer*/, std::size_t /*size*/) override {
        return {0, true};
    }
    std::size_t writeByte(std::uint8_t /*byte*/) override { return 0; }
    std::size_t writeBlock(const std::uint8_t* /*data*/, std::size_t /*size*/) override {
        return 0;
    }
    void close() override {}
    std::string lastErrorText() const override { return "serial port support is not built in"; }
};

}  // namespace

std::unique_ptr<SerialLink> makeSerialLink() {
    return std::make_unique<UnavailableSerialLink>();
}

std::unique_ptr<Priorities> makePriorities() {
    return std::make_unique<NoPriorities>();
}

}  // namespace vx20::cli
