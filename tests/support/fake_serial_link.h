#pragma once
// A scripted serial line with a virtual clock. Reads never sleep: a read on a silent line
// moves the clock on by the time-out in force. Every byte written, every time-out set and
// every open/close is recorded, so tests can check the exact bytes and time-outs on the line.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "port/serial_link.h"

namespace vx20::test {

class FakeSerialLink : public vx20::SerialLink {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // --- The other end of the line -------------------------------------------------
    // Bytes that arrive at the current virtual time (after anything already queued).
    void arrive(const Bytes& bytes);
    void arrive(std::uint8_t byte) { arrive(Bytes{byte}); }
    // Bytes that arrive `delayMs` after the current virtual time.
    void arriveAfter(std::int64_t delayMs, const Bytes& bytes);
    // From `delayMs` after now on, every read fails (device gone), once queued bytes are read.
    void failReadsAfter(std::int64_t delayMs);
    // Writes report 0 bytes written while set.
    void setWritesFail(bool fail) { writesFail_ = fail; }
    // The next `count` writes report 0 bytes written (as a write that timed out), then
    // writes go through again.
    void failNextWrites(int count) { writesToFail_ = count; }
    // Called after every write with what was written; may queue the answer with arrive*.
    std::function<void(FakeSerialLink&, const Bytes& written)> onWrite;
    // What open() reports; and the OS reason lastErrorText() gives for it.
    OpenStatus openResult = OpenStatus::Ok;
    std::string errorText;
    // What ownSpeed() reports after an open: a port that keeps a speed of its own.
    std::optional<int> keptSpeed;

    // --- Observations -----------------------------------------------------------------
    struct TimeoutSetting {
        std::int64_t atMs;
        int readMs;
        int writeMs;
        std::size_t bytesWrittenBefore;  // how much had been written when it was set
    };
    struct Write {
        std::int64_t atMs;
        Bytes bytes;
    };
    struct Read {
        std::int64_t atMs;  // virtual time when the read started
        std::size_t asked;  // bytes asked for
        std::size_t got;    // bytes that came
        int readTimeoutMs;  // time-out in force
        bool failed;
    };
    std::int64_t nowMs() const { return now_; }
    const Bytes& written() const { return written_; }
    const std::vector<Write>& writes() const { return writes_; }
    const std::vector<Read>& reads() const { return reads_; }
    const std::vector<TimeoutSetting>& timeouts() const { return timeouts_; }
    std::size_t pendingBytes() const { return incoming_.size(); }
    bool isOpen() const { return open_; }
    int openCount() const { return openCount_; }
    int closeCount() const { return closeCount_; }
    const std::string& openedPort() const { return openedPort_; }
    int openedBaud() const { return openedBaud_; }

    // A safety net against a transfer that never ends: past this many reads the fake
    // throws, so the test fails instead of hanging.
    std::size_t readLimit = 2'000'000;
    // The same for writes, failed ones included: a loop that only writes never moves the
    // virtual clock.
    std::size_t writeLimit = 2'000'000;

    // --- SerialLink -------------------------------------------------------------------
    OpenStatus open(const std::string& portName, int baudRate) override;
    void setTimeouts(int readTotalMs, int writeTotalMs) override;
    ReadResult readByte(std::uint8_t& byte) override;
    ReadResult readBlock(std::uint8_t* buffer, std::size_t size) override;
    std::size_t writeByte(std::uint8_t byte) override;
    std::size_t writeBlock(const std::uint8_t* data, std::size_t size) override;
    void close() override;
    std::string lastErrorText() const override { return errorText; }
    std::optional<int> ownSpeed() const override { return open_ ? keptSpeed : std::nullopt; }

  private:
    struct Arrival {
        std::int64_t atMs;
        std::uint8_t byte;
    };
    std::int64_t lastArrivalTime() const;

    std::int64_t now_ = 0;
    std::deque<Arrival> incoming_;
    std::int64_t failReadsAt_ = -1;  // -1: never
    bool writesFail_ = false;
    int writesToFail_ = 0;
    std::size_t writeAttempts_ = 0;
    int readTimeoutMs_ = 0;
    int writeTimeoutMs_ = 0;
    bool open_ = false;
    int openCount_ = 0;
    int closeCount_ = 0;
    std::string openedPort_;
    int openedBaud_ = 0;
    Bytes written_;
    std::vector<Write> writes_;
    std::vector<Read> reads_;
    std::vector<TimeoutSetting> timeouts_;
};

}  // namespace vx20::test
