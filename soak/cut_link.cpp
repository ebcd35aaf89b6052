/*
 * Wraps the box's SerialLink so the line can be cut after a chosen number of bytes moved in either
 * direction. Reads and writes are clipped so they never pass the cut, and count() closes the inner
 * link once the total reaches it. After that, reads return {0, true} and writes return 0. The cut
 * time and the last write time are kept as atomic nanosecond counts so another thread can read
 * them.
 */
#include "cut_link.h"

#include <algorithm>

namespace vx20::soak {

CutLink::CutLink(SerialLink& inner, std::optional<std::size_t> cutAtByte)
    : inner_(inner), cutAtByte_(cutAtByte) {}

void CutLink::start() {
    writeNs_ = now();
    // A cut at byte 0 has to strike here, because count() only runs after some bytes have moved.
    if (cutAtByte_ && *cutAtByte_ == 0) {
        inner_.close();
        cutNs_ = now();
        cut_ = true;
    }
}

long long CutLink::now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

CutLink::Clock::time_point CutLink::at(const std::atomic<long long>& ns) {
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns.load())));
}

void CutLink::setTimeouts(int readTotalMs, int writeTotalMs) {
    inner_.setTimeouts(readTotalMs, writeTotalMs);
}

void CutLink::count(std::size_t bytes, bool written) {
    if (bytes == 0) {
        return;
    }
    if (written) {
        writeNs_ = now();
        wrote_ = true;
    }
    moved_ += bytes;
    if (cutAtByte_ && moved_ >= *cutAtByte_ && !cut_) {
        inner_.close();
        cutNs_ = now();
        cut_ = true;
    }
}

ReadResult CutLink::readBlock(std::uint8_t* buffer, std::size_t size) {
    if (cut_) {
        return {0, true};
    }
    // Never read past the cut: the bytes behind it stay unread, as on a pulled cable.
    if (cutAtByte_) {
        // Example: with the cut at byte 100 and 90 bytes already moved, a 64-byte read asks the
        // inner link for only 10.
        size = std::min(size, *cutAtByte_ - moved_);
    }
    const ReadResult got = inner_.readBlock(buffer, size);
    count(got.count, false);
    return got;
}

std::size_t CutLink::writeBlock(const std::uint8_t* data, std::size_t size) {
    if (cut_) {
        return 0;
    }
    const std::size_t allowed = cutAtByte_ ? std::min(size, *cutAtByte_ - moved_) : size;
    const std::size_t written = inner_.writeBlock(data, allowed);
    count(written, true);
    // When a write was clipped or only partly done, it reports 0 rather than the bytes that did go
    // out.
    return written == size ? size : 0;
}

void CutLink::close() {
    inner_.close();
}

}  // namespace vx20::soak
