/*
 * Logs every call on a wrapped SerialLink as a time-stamped line, written after the inner call
 * returns so it shows what actually happened. Reads and writes go through recordBytes, which keeps
 * separate running offsets for the incoming and outgoing streams and checks a block starting with
 * STX as a frame. recordRead adds lines for reads that timed out or failed. open resets both
 * offsets and keeps the port name for read-failure lines, and output is flushed on a failed read,
 * on close and on destruction.
 */
#include "port/tracing_serial_link.h"

#include <cinttypes>

#include "format/frame.h"

namespace vx20 {

namespace {

constexpr std::size_t hexBytesPerLine = 32;  // bytes per line of a hex dump

// Returns null for any byte without a name; the caller then prints it in hex.
const char* controlName(std::uint8_t byte) {
    switch (byte) {
        case STX:
            return "STX";
        case ETX:
            return "ETX";
        case ENQ:
            return "ENQ";
        case ACK:
            return "ACK";
        case NAK:
            return "NAK";
        case ETB:
            return "ETB";
        default:
            return nullptr;
    }
}

const char* openStatusName(OpenStatus status) {
    switch (status) {
        case OpenStatus::Ok:
            return "ok";
        case OpenStatus::CannotOpen:
            return "cannot open";
        case OpenStatus::CannotGetState:
            return "cannot get line state";
        case OpenStatus::CannotSetState:
            return "cannot set line state";
    }
    // Reached only by a value outside the listed enumerators.
    return "?";
}

void hexDump(std::FILE* out, const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; i += hexBytesPerLine) {
        // Each line starts with its offset in the block. 40 bytes give lines at 0 and 32, the
        // second holding 8 bytes.
        std::fprintf(out, "            %6zu:", i);
        for (std::size_t j = i; j < count && j < i + hexBytesPerLine; ++j) {
            std::fprintf(out, " %02X", data[j]);
        }
        std::fputc('\n', out);
    }
}

// Describes `count` bytes that begin with STX as a frame: its length field, whether it is
// whole, its sum check and its end byte, and any bytes beyond it.
void describeFrame(std::FILE* out, const std::uint8_t* data, std::size_t count) {
    // The caller has checked that the block reaches lengthFieldEnd, so the length field is there
    // to read.
    const std::size_t length = frameLength(data);
    const std::size_t frameSize = length + frameOverhead;
    std::fprintf(out, " frame L=%zu (%zu bytes)", length, frameSize);
    // The sum and end byte are read only when the whole frame is in the block, so nothing is read
    // past `count`.
    if (count < frameSize) {
        std::fprintf(out, ", cut short: %zu of %zu bytes", count, frameSize);
        return;
    }
    const std::uint32_t sum = frameSum(data, length);
    const std::uint32_t field = frameSumField(data, length);
    if (sum == field) {
        std::fprintf(out, ", sum ok (%" PRIu32 ")", sum);
    } else {
        std::fprintf(out, ", sum WRONG (field %" PRIu32 ", data %" PRIu32 ")", field, sum);
    }
    const std::uint8_t end = data[length + endByteOffset];
    if (end == ETX) {
        std::fputs(", end ETX", out);
    } else {
        std::fprintf(out, ", end byte 0x%02X NOT ETX", end);
    }
    if (count > frameSize) {
        std::fprintf(out, ", %zu bytes after it", count - frameSize);
    }
}

}  // namespace

TracingSerialLink::TracingSerialLink(SerialLink& inner, std::FILE* out)
    : inner_(inner), out_(out), start_(std::chrono::steady_clock::now()) {}

TracingSerialLink::~TracingSerialLink() {
    std::fflush(out_);
}

void TracingSerialLink::stamp() {
    // Counted from construction, not from open. 1234567 µs prints as "1234.567 ms".
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    std::fprintf(out_, "%7lld.%03lld ms ", static_cast<long long>(micros / 1000),
                 static_cast<long long>(micros % 1000));
}

OpenStatus TracingSerialLink::open(const std::string& portName, int baudRate) {
    // The inner call runs first, so lastErrorText and ownSpeed describe this open and the stamp is
    // when it returned.
    const OpenStatus status = inner_.open(portName, baudRate);
    stamp();
    std::fprintf(out_, "open %s at %d baud: %s", portName.c_str(), baudRate,
                 openStatusName(status));
    if (status != OpenStatus::Ok) {
        const std::string reason = inner_.lastErrorText();
        if (!reason.empty()) {
            std::fprintf(out_, " (%s)", reason.c_str());
        }
    } else if (const std::optional<int> own = inner_.ownSpeed()) {
        std::fprintf(out_, "; %s", ownSpeedText(*own, baudRate).c_str());
    }
    std::fputc('\n', out_);
    // The offsets restart at zero on every open, whether or not it succeeded.
    portName_ = portName;
    receivedSoFar_ = 0;
    sentSoFar_ = 0;
    return status;
}

void TracingSerialLink::setTimeouts(int readTotalMs, int writeTotalMs) {
    inner_.setTimeouts(readTotalMs, writeTotalMs);
    stamp();
    std::fprintf(out_, "time-outs: read %d ms, write %d ms%s\n", readTotalMs, writeTotalMs,
                 readTotalMs == 0 ? " (reads wait without limit)" : "");
}

void TracingSerialLink::recordBytes(Direction direction, const std::uint8_t* data,
                                    std::size_t count, std::size_t asked) {
    const bool incoming = direction == Direction::In;
    std::uint64_t& position = incoming ? receivedSoFar_ : sentSoFar_;
    stamp();
    // `position` is the offset of this block's first byte within its own stream.
    std::fprintf(out_, "%s @%" PRIu64 "", incoming ? "<-" : "->", position);
    if (count == 1) {
        const char* name = controlName(data[0]);
        if (name != nullptr) {
            std::fprintf(out_, " %s (0x%02X)\n", name, data[0]);
        } else {
            std::fprintf(out_, " 0x%02X\n", data[0]);
        }
    } else {
        std::fprintf(out_, " %zu bytes", count);
        if (count < asked) {
            std::fprintf(out_, " of %zu asked", asked);
        }
        // A block is described as a frame only when it starts with STX and is long enough to hold
        // the length field.
        if (count >= lengthFieldEnd && data[0] == STX) {
            std::fputc(',', out_);
            describeFrame(out_, data, count);
        }
        std::fputc('\n', out_);
        hexDump(out_, data, count);
    }
    // Advanced only after printing, so the next entry starts where this block ended.
    position += count;
}

void TracingSerialLink::recordRead(const std::uint8_t* data, std::size_t asked,
                                   const ReadResult& result) {
    // Bytes that did arrive are logged even when the read then failed or timed out.
    if (result.count > 0) {
        recordBytes(Direction::In, data, result.count, asked);
    }
    if (result.failed) {
        stamp();
        std::fprintf(out_, "<- read FAILED after %zu of %zu bytes on %s", result.count, asked,
                     portName_.c_str());
        const std::string reason = inner_.lastErrorText();
        if (!reason.empty()) {
            std::fprintf(out_, " (%s)", reason.c_str());
        }
        std::fputc('\n', out_);
        // Flushed at once so that the failure reaches the file even if the program stops next.
        std::fflush(out_);
    } else if (result.count < asked) {
        stamp();
        std::fprintf(out_, "<- read timed out after %zu of %zu bytes\n", result.count, asked);
    }
}

ReadResult TracingSerialLink::readByte(std::uint8_t& byte) {
    const ReadResult result = inner_.readByte(byte);
    recordRead(&byte, 1, result);
    return result;
}

ReadResult TracingSerialLink::readBlock(std::uint8_t* buffer, std::size_t size) {
    const ReadResult result = inner_.readBlock(buffer, size);
    recordRead(buffer, size, result);
    return result;
}

std::size_t TracingSerialLink::writeByte(std::uint8_t byte) {
    const std::size_t written = inner_.writeByte(byte);
    // Only bytes actually written are recorded; 0 is a failure and gets its own line.
    if (written > 0) {
        recordBytes(Direction::Out, &byte, written, 1);
    } else {
        stamp();
        std::fprintf(out_, "-> write of 0x%02X FAILED\n", byte);
    }
    return written;
}

std::size_t TracingSerialLink::writeBlock(const std::uint8_t* data, std::size_t size) {
    const std::size_t written = inner_.writeBlock(data, size);
    if (written > 0) {
        recordBytes(Direction::Out, data, written, size);
    }
    // A partial write gives two lines, the bytes that went out and then the failure.
    if (written < size) {
        stamp();
        std::fprintf(out_, "-> write FAILED after %zu of %zu bytes\n", written, size);
    }
    return written;
}

void TracingSerialLink::close() {
    inner_.close();
    stamp();
    std::fputs("close\n", out_);
    std::fflush(out_);
}

}  // namespace vx20
