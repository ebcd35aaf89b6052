#include "line_recorder.h"

#include "box/box_frame.h"
#include "format/frame.h"

namespace vx20::bench {

namespace {
constexpr std::size_t reservedSamples = 8192;  // more than the largest run's packets
}

LineRecorder::LineRecorder(Direction direction, double secondsPerByte)
    : direction_(direction), secondsPerByte_(secondsPerByte) {
    turnarounds_.reserve(reservedSamples);
}

void LineRecorder::wrote(const std::uint8_t* data, std::size_t size) {
    const Clock::time_point now = Clock::now();
    bytesWritten_ += size;
    if (!readSinceWrite_) {
        boxPauseSeconds_ += std::chrono::duration<double>(now - lastWriteAt_).count() -
                            static_cast<double>(size) * secondsPerByte_;
    }
    readSinceWrite_ = false;
    lastWriteAt_ = now;
    if (direction_ == Direction::Download) {
        const bool dataPacket = size == fullPacketSize && data[0] == box::stxByte;
        awaitingAnswer_ = dataPacket;  // the header and ETB have answers of their own
        if (dataPacket) {
            sentAt_ = now;
            if (inDataPhase_) {
                cycleSeconds_ += std::chrono::duration<double>(now - lastPacketAt_).count();
                ++cycles_;
            }
            lastPacketAt_ = now;
        }
        inDataPhase_ = dataPacket;
        return;
    }
    // Upload: the box asks with ENQ (after a NAK too); anything else ends a partition.
    const bool request = data[size - 1] == box::enqByte;
    if (request) {
        awaitingAnswer_ = true;
        sentAt_ = now;
    }
    if (!request) {
        inDataPhase_ = false;
    }
}

void LineRecorder::read(const std::uint8_t* data, std::size_t size) {
    const Clock::time_point now = Clock::now();
    bytesRead_ += size;
    readSinceWrite_ = true;
    if (!awaitingAnswer_) {
        return;
    }
    const bool answer = direction_ == Direction::Download
                            ? (data[0] == box::enqByte || data[0] == box::nakByte)
                            : data[0] == box::stxByte;
    if (!answer) {
        return;
    }
    awaitingAnswer_ = false;
    turnarounds_.push_back(std::chrono::duration<double, std::micro>(now - sentAt_).count());
    if (direction_ == Direction::Upload) {
        // One packet per request: the time between two packets' first bytes is one cycle.
        if (inDataPhase_) {
            cycleSeconds_ += std::chrono::duration<double>(now - lastPacketAt_).count();
            ++cycles_;
        }
        inDataPhase_ = true;
        lastPacketAt_ = now;
    }
}

}  // namespace vx20::bench
