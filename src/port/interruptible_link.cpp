#include "port/interruptible_link.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace vx20 {

namespace {
// Longest single wait without a pump: how late a cancel request may be seen inside a read.
constexpr int plainSliceMs = 100;

const std::atomic<int> neverCancelled{0};
}  // namespace

InterruptibleLink::InterruptibleLink(SerialLink& inner, const std::atomic<int>& cancelRequested)
    : inner_(inner), cancelRequested_(&cancelRequested), sliceMs_(plainSliceMs) {}

InterruptibleLink::InterruptibleLink(SerialLink& inner)
    : inner_(inner), cancelRequested_(&neverCancelled), sliceMs_(plainSliceMs) {}

void InterruptibleLink::setIdlePump(MessagePump* pump, int sliceMs) {
    const bool pumping = pump != nullptr && sliceMs > 0;
    pump_ = pumping ? pump : nullptr;
    sliceMs_ = pumping ? sliceMs : plainSliceMs;
}

OpenStatus InterruptibleLink::open(const std::string& portName, int baudRate) {
    appliedSliceMs_ = -1;
    return inner_.open(portName, baudRate);
}

void InterruptibleLink::setTimeouts(int readTotalMs, int writeTotalMs) {
    readTotalMs_ = readTotalMs;
    writeTotalMs_ = writeTotalMs;
    // Hand the write time-out on at once: a write may come before the next read.
    appliedSliceMs_ = -1;
    applySlice(readTotalMs == 0 ? sliceMs_ : std::min(sliceMs_, readTotalMs));
}

void InterruptibleLink::applySlice(int slice) {
    if (slice != appliedSliceMs_) {
        inner_.setTimeouts(slice, writeTotalMs_);
        appliedSliceMs_ = slice;
    }
}

ReadResult InterruptibleLink::readByte(std::uint8_t& byte) {
    return readBlock(&byte, 1);
}

ReadResult InterruptibleLink::readBlock(std::uint8_t* buffer, std::size_t size) {
    using Clock = std::chrono::steady_clock;
    const bool waitsForever = readTotalMs_ == 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(readTotalMs_);
    const auto msLeft = [&deadline] {
        return std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    };
    ReadResult result;
    bool sliceWaited = false;  // a slice ended with the read still waiting
    while (result.count < size) {
        if (!waitsForever && msLeft() <= 0) {
            break;
        }
        if (sliceWaited && pump_ != nullptr) {
            pump_->pumpOneMessage();
        }
        if (cancelRequested_->load() != 0) {
            break;
        }
        int slice = sliceMs_;
        if (!waitsForever) {
            const auto left = msLeft();  // the pump took its share
            if (left <= 0) {
                break;
            }
            slice = static_cast<int>(std::min<std::int64_t>(sliceMs_, left));
        }
        applySlice(slice);
        const Clock::time_point sliceEnd = Clock::now() + std::chrono::milliseconds(slice);
        const ReadResult part = inner_.readBlock(buffer + result.count, size - result.count);
        result.count += part.count;
        if (part.failed) {
            result.failed = true;
            break;
        }
        // A port that answers at once with nothing (some drivers do, for a pulled
        // adapter) would have this loop spin a core: the rest of the slice is waited out.
        // (A system's sleep may end a little early: it is taken up again.)
        while (part.count == 0 && Clock::now() < sliceEnd) {
            std::this_thread::sleep_until(sliceEnd);
        }
        sliceWaited = true;
    }
    return result;
}

}  // namespace vx20
