/*
 * Gives the fake line its virtual clock. Arriving bytes queue with a time stamp, reads take them
 * in order up to the time-out deadline and move now_ forward, and writes are recorded and may let
 * onWrite queue a reply. A batch is never stamped earlier than the last queued byte, so bytes keep
 * their order. Past readLimit reads or writeLimit write attempts the fake throws, so a transfer
 * that loops fails its test rather than hanging.
 */
#include "support/fake_serial_link.h"

#include <algorithm>
#include <stdexcept>

namespace vx20::test {

// The later of now and the last queued byte. For example, with now at 10, a byte queued at 50 and
// arriveAfter(20), the new bytes are stamped 50, not 30.
std::int64_t FakeSerialLink::lastArrivalTime() const {
    return incoming_.empty() ? now_ : std::max(now_, incoming_.back().atMs);
}

void FakeSerialLink::arrive(const Bytes& bytes) {
    const std::int64_t at = lastArrivalTime();
    for (std::uint8_t b : bytes) {
        incoming_.push_back({at, b});
    }
}

void FakeSerialLink::arriveAfter(std::int64_t delayMs, const Bytes& bytes) {
    const std::int64_t at = std::max(lastArrivalTime(), now_ + delayMs);
    for (std::uint8_t b : bytes) {
        incoming_.push_back({at, b});
    }
}

// Stored as an absolute virtual time, so later reads that move the clock bring the failure nearer.
void FakeSerialLink::failReadsAfter(std::int64_t delayMs) {
    failReadsAt_ = now_ + delayMs;
}

OpenStatus FakeSerialLink::open(const std::string& portName, int baudRate) {
    openedPort_ = portName;
    openedBaud_ = baudRate;
    // A scripted failure returns before the double-open check: the link stays closed and
    // uncounted, though the port and speed asked for are still recorded.
    if (openResult != OpenStatus::Ok) {
        return openResult;
    }
    if (open_) {
        throw std::logic_error("fake link: opened twice without close");
    }
    open_ = true;
    ++openCount_;
    return OpenStatus::Ok;
}

void FakeSerialLink::setTimeouts(int readTotalMs, int writeTotalMs) {
    readTimeoutMs_ = readTotalMs;
    writeTimeoutMs_ = writeTotalMs;
    timeouts_.push_back({now_, readTotalMs, writeTotalMs, written_.size()});
}

ReadResult FakeSerialLink::readByte(std::uint8_t& byte) {
    return readBlock(&byte, 1);
}

ReadResult FakeSerialLink::readBlock(std::uint8_t* buffer, std::size_t size) {
    if (reads_.size() >= readLimit) {
        throw std::runtime_error("fake link: read limit reached; the transfer does not end");
    }
    Read record{now_, size, 0, readTimeoutMs_, false};
    // A time-out of 0 means "no time-out": the read waits for as long as it takes.
    const bool waitsForever = readTimeoutMs_ == 0;
    const std::int64_t deadline = waitsForever ? INT64_MAX : now_ + readTimeoutMs_;
    ReadResult result;
    // Only bytes stamped within the deadline are taken. For example, with a 100 ms time-out at now
    // 0, a byte at 150 stays queued and the clock ends at 100.
    while (result.count < size && !incoming_.empty() && incoming_.front().atMs <= deadline) {
        const Arrival next = incoming_.front();
        // Once the failure time comes before the next byte, that byte and all later ones are never
        // delivered.
        if (failReadsAt_ >= 0 && failReadsAt_ < next.atMs) {
            break;
        }
        incoming_.pop_front();
        buffer[result.count++] = next.byte;
        now_ = std::max(now_, next.atMs);
    }
    if (result.count < size) {
        // A failure due within this read's window takes precedence over both the silent-line throw
        // and the plain time-out.
        if (failReadsAt_ >= 0 && failReadsAt_ <= deadline) {
            now_ = std::max(now_, failReadsAt_);
            result.failed = true;
        } else if (waitsForever) {
            throw std::runtime_error(
                "fake link: read without time-out on a line that stays silent");
        } else {
            now_ = deadline;
        }
    }
    record.got = result.count;
    record.failed = result.failed;
    reads_.push_back(record);
    return result;
}

std::size_t FakeSerialLink::writeByte(std::uint8_t byte) {
    return writeBlock(&byte, 1);
}

std::size_t FakeSerialLink::writeBlock(const std::uint8_t* data, std::size_t size) {
    // Counted before the failure checks, so a loop of failing writes also reaches the limit.
    if (++writeAttempts_ > writeLimit) {
        throw std::runtime_error("fake link: write limit reached; the transfer does not end");
    }
    // While writesFail_ is set the countdown in writesToFail_ is not used up.
    if (writesFail_) {
        return 0;
    }
    if (writesToFail_ > 0) {
        --writesToFail_;
        return 0;
    }
    Bytes bytes(data, data + size);
    written_.insert(written_.end(), bytes.begin(), bytes.end());
    writes_.push_back({now_, bytes});
    // Runs after the bytes are recorded, so a reply it queues is stamped no earlier than this
    // write.
    if (onWrite) {
        onWrite(*this, bytes);
    }
    return size;
}

// Closing a link that is not open changes nothing and is not counted.
void FakeSerialLink::close() {
    if (open_) {
        open_ = false;
        ++closeCount_;
    }
}

}  // namespace vx20::test
