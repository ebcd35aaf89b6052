#include "box/box_line.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "box/box_frame.h"

namespace vx20::box {

namespace {
constexpr long long bitsPerByte = 10;  // 8N1: start bit, 8 data bits, stop bit
// Bytes handed to the line at once when paced: about what a USB serial adapter delivers
// in one packet, so the PC reads a packet in many small pieces, as from a real port.
constexpr std::size_t paceChunk = 64;
}  // namespace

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
    if (got.count == 1) {
        arrived(&byte, 1, false);
        return LineStatus::Byte;
    }
    return LineStatus::Quiet;
}

BoxLine::Clock::duration BoxLine::wireTime(std::size_t bytes) const {
    const long long nanos =
        static_cast<long long>(bytes) * bitsPerByte * 1'000'000'000LL / options_.paceBaud;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(nanos));
}

void BoxLine::arrived(const std::uint8_t* data, std::size_t size, bool continuing) {
    if (options_.observer != nullptr) {
        options_.observer->read(data, size);
    }
    if (options_.paceBaud <= 0) {
        return;
    }
    // New bytes started arriving no earlier than the read returned them, and never before
    // the bytes ahead of them were in.
    const Clock::time_point start =
        continuing ? receiveWireFree_ : std::max(Clock::now(), receiveWireFree_);
    receiveWireFree_ = start + wireTime(size);
    std::this_thread::sleep_until(receiveWireFree_);
}

bool BoxLine::write(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return true;
    }
    const bool written =
        options_.paceBaud > 0 ? writePaced(data, size) : link_.writeBlock(data, size) == size;
    if (options_.observer != nullptr) {
        options_.observer->wrote(data, size);
    }
    return written;
}

// Each chunk goes out when its last byte would have left the wire: the PC has the last
// byte of a packet only after the packet's whole time on the line.
bool BoxLine::writePaced(const std::uint8_t* data, std::size_t size) {
    const Clock::time_point start = std::max(Clock::now(), sendWireFree_);
    std::size_t sent = 0;
    while (sent < size) {
        const std::size_t chunk = std::min(paceChunk, size - sent);
        std::this_thread::sleep_until(start + wireTime(sent + chunk));
        if (link_.writeBlock(data + sent, chunk) != chunk) {
            return false;
        }
        sent += chunk;
    }
    sendWireFree_ = start + wireTime(size);
    return true;
}

LineStatus BoxLine::readExact(std::uint8_t* buffer, std::size_t size, int timeoutMs, bool inFrame) {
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
        if (got.count > 0) {
            arrived(buffer + have, got.count, inFrame);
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
        if (byte == stxByte) {
            break;
        }
        if (controlEnds && (byte == etbByte || byte == enqByte)) {
            control = byte;
            return FrameStatus::Control;
        }
    }
    buffer[0] = stxByte;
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
    if (const FrameStatus head = finish(readExact(buffer + 1, 3, timeoutMs, true), 3);
        head != FrameStatus::Frame) {
        return head;
    }
    const std::size_t rest = frameDataLength(buffer) + framingBytes - 4;
    return finish(readExact(buffer + 4, rest, timeoutMs, true), rest);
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
