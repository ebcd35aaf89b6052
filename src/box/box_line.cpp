#include "box/box_line.h"

#include <chrono>
#include <thread>

#include "box/box_frame.h"

namespace vx20::box {

namespace {
constexpr int kBitsPerByte = 10;  // 8N1: start bit, 8 data bits, stop bit
}

BoxLine::BoxLine(SerialLink& link, const LineOptions& options, const std::atomic<bool>* stop)
    : link_(link), options_(options), stop_(stop) {
    link_.setTimeouts(options_.tickMs, options_.writeTimeoutMs);
}

LineStatus BoxLine::readByte(std::uint8_t& byte) {
    if (stopRequested()) {
        return LineStatus::Stopped;
    }
    const ReadResult got = link_.readByte(byte);
    if (got.failed) {
        return LineStatus::Failed;
    }
    return got.count == 1 ? LineStatus::Byte : LineStatus::Quiet;
}

bool BoxLine::write(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return true;
    }
    const bool written = link_.writeBlock(data, size) == size;
    pace(size);
    return written;
}

void BoxLine::pace(std::size_t bytes) const {
    if (options_.paceBaud <= 0) {
        return;
    }
    const auto micros =
        static_cast<long long>(bytes) * kBitsPerByte * 1'000'000LL / options_.paceBaud;
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

LineStatus BoxLine::readExact(std::uint8_t* buffer, std::size_t size, int timeoutMs) {
    std::size_t have = 0;
    int waited = 0;
    while (have < size) {
        if (stopRequested()) {
            return LineStatus::Stopped;
        }
        const ReadResult got = link_.readBlock(buffer + have, size - have);
        if (got.failed) {
            return LineStatus::Failed;
        }
        have += got.count;
        // Only a gap with no byte at all counts: a slow but steady sender is not cut off.
        if (got.count > 0) {
            waited = 0;
        } else {
            waited += options_.tickMs;
            if (waited >= timeoutMs) {
                return LineStatus::Quiet;
            }
        }
    }
    return LineStatus::Byte;
}

FrameStatus BoxLine::readFrame(std::uint8_t* buffer, std::size_t& size, int timeoutMs,
                               bool controlEnds, std::uint8_t& control) {
    size = 0;
    int waited = 0;
    std::uint8_t byte = 0;
    for (;;) {
        const LineStatus status = readByte(byte);
        if (status == LineStatus::Stopped) {
            return FrameStatus::Stopped;
        }
        if (status == LineStatus::Failed) {
            return FrameStatus::Failed;
        }
        if (status == LineStatus::Quiet) {
            waited += options_.tickMs;
            if (waited >= timeoutMs) {
                return FrameStatus::Quiet;
            }
            continue;
        }
        if (byte == kStx) {
            break;
        }
        if (controlEnds && (byte == kEtb || byte == kEnq)) {
            control = byte;
            return FrameStatus::Control;
        }
    }
    buffer[0] = kStx;
    size = 1;
    const auto finish = [&](LineStatus status, std::size_t want) {
        if (status == LineStatus::Byte) {
            size += want;
            return FrameStatus::Frame;
        }
        return status == LineStatus::Stopped  ? FrameStatus::Stopped
               : status == LineStatus::Failed ? FrameStatus::Failed
                                              : FrameStatus::Incomplete;
    };
    if (const FrameStatus head = finish(readExact(buffer + 1, 3, timeoutMs), 3);
        head != FrameStatus::Frame) {
        return head;
    }
    const std::size_t rest = frameDataLength(buffer) + kFramingBytes - 4;
    return finish(readExact(buffer + 4, rest, timeoutMs), rest);
}

LineStatus BoxLine::waitQuiet(int quietMs) {
    int quiet = 0;
    std::uint8_t byte = 0;
    while (quiet < quietMs) {
        const LineStatus status = readByte(byte);
        if (status == LineStatus::Stopped || status == LineStatus::Failed) {
            return status;
        }
        quiet = status == LineStatus::Quiet ? quiet + options_.tickMs : 0;
    }
    return LineStatus::Quiet;
}

}  // namespace vx20::box
