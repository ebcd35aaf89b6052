#include "protocol/packet_sender.h"

#include <algorithm>

#include "protocol/timeouts.h"

namespace vx20 {

namespace {
constexpr std::uint8_t padByte = 0xFF;  // stands for every byte past the end of the file

// Data packets the box holds when packet `index` (1 for the first data packet) is the
// last one sent and not rejected.
std::int32_t sentAndKept(std::int64_t index) {
    return index < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(index, INT32_MAX));
}
}  // namespace

std::size_t PacketSender::readPacketFromFile(std::size_t length, std::size_t skip) {
    frame_.fill(0);
    std::size_t taken = 0;
    for (std::size_t i = 0; i < skip; ++i) {
        taken += file_.readByte() >= 0 ? 1 : 0;
    }
    int byte = padByte;
    for (int next = file_.readByte(); next >= 0; next = file_.readByte()) {
        ++taken;
        byte = next;
        if (byte == STX) {
            break;
        }
    }
    frame_[0] = static_cast<std::uint8_t>(byte);
    // The frame never reaches past the buffer, whatever length it is asked for.
    const std::size_t end =
        length + endByteOffset < frame_.size() ? length + endByteOffset : frame_.size() - 1;
    // The rest in one read; what lies past the end of the file is padding.
    const std::size_t got = end == 0 ? 0 : file_.read(frame_.data() + 1, end);
    std::fill(frame_.begin() + 1 + static_cast<std::ptrdiff_t>(got),
              frame_.begin() + 1 + static_cast<std::ptrdiff_t>(end), padByte);
    return taken + got;
}

PacketSender::Wait PacketSender::stop(PartitionFailure reason) {
    stopReason_ = reason;
    return Wait::Stop;
}

// One pass's read: a byte that arrives becomes the held byte. A cancel that came during the
// read wins over what it brought; a failed read stops the partition too.
PacketSender::Wait PacketSender::readControlByte(bool& gotByte) {
    std::uint8_t byte = 0;
    const ReadResult result = line_.link.readByte(byte);
    if (line_.cancelled()) {
        return stop(PartitionFailure::Cancelled);
    }
    if (result.failed) {
        return stop(PartitionFailure::CannotReadPort);
    }
    gotByte = result.count > 0;
    if (gotByte) {
        heldByte_ = byte;
    }
    return Wait::Send;
}

// The start of every wait's pass: a cancel stops before the line is touched, the user's
// messages are served, then one control byte is read.
PacketSender::Wait PacketSender::pollBox(bool& gotByte) {
    if (line_.cancelled()) {
        return stop(PartitionFailure::Cancelled);
    }
    line_.pump.pumpOneMessage();
    return readControlByte(gotByte);
}

PacketSender::Wait PacketSender::waitForHeaderRequest() {
    for (;;) {
        bool gotByte = false;
        if (pollBox(gotByte) == Wait::Stop) {
            return Wait::Stop;
        }
        if (heldByte_ == ENQ) {
            return Wait::Send;
        }
    }
}

PacketSender::Wait PacketSender::waitForDataRequest(std::int64_t& index) {
    for (;;) {
        bool gotByte = false;
        if (pollBox(gotByte) == Wait::Stop) {
            return Wait::Stop;
        }
        // A read that a cancel cut short is no word from the box: stop before acting on it.
        if (!gotByte && line_.cancelled()) {
            return stop(PartitionFailure::Cancelled);
        }
        // A NAK, newly read or still held over a silent read, steps back one packet.
        if (heldByte_ == NAK) {
            line_.lost.countOne();
            file_.stepBack(stepBackBytes_);
            --index;
        }
        if (heldByte_ == ENQ) {
            return Wait::Send;
        }
        if (!gotByte) {
            return Wait::Silent;
        }
    }
}

PacketSender::Wait PacketSender::waitForLastPacketVerdict(std::int64_t& index) {
    bool gotByte = false;
    if (pollBox(gotByte) == Wait::Stop) {
        return Wait::Stop;
    }
    if (gotByte && heldByte_ == NAK) {
        line_.lost.countOne();
        file_.stepBack(stepBackBytes_);
        --index;
        return Wait::Send;
    }
    return Wait::Silent;
}

PartitionResult PacketSender::sendPartition(std::int32_t count, std::uint16_t headerLength,
                                            std::size_t headerAt, PartitionProgress& progress) {
    PartitionResult result;  // Failed until it ends otherwise
    result.announced = count;
    const auto stopped = [&result](PartitionFailure failure) {
        result.failure = failure;
        return result;
    };
    line_.link.setTimeouts(UploadTimeouts::sending.readMs, UploadTimeouts::sending.writeMs);
    heldByte_ = 0;
    stepBackBytes_ = fullPacketSize;
    // A header frame is sent from the buffer and so never longer than it.
    const std::size_t headerSize =
        headerLength + frameOverhead < frame_.size() ? headerLength + frameOverhead : frame_.size();
    // 64 bits: a count near 2^31 (from a .urt file) must not overflow count + 1.
    const std::int64_t frames = std::int64_t{count} + 1;
    for (std::int64_t index = 0; index < frames; ++index) {
        if (index == 0) {
            if (waitForHeaderRequest() == Wait::Stop) {
                return stopped(stopReason_);
            }
            readPacketFromFile(headerLength, headerAt);
            if (line_.link.writeBlock(frame_.data(), headerSize) == 0) {
                return stopped(PartitionFailure::HeaderNotSent);
            }
        } else {
            switch (waitForDataRequest(index)) {
                case Wait::Stop:
                    return stopped(stopReason_);
                case Wait::Silent:
                    progress.endedEarly(count);
                    result.transferred = sentAndKept(index - 1);
                    result.ending = PartitionEnding::CutShortByBox;
                    return result;
                case Wait::Send:
                    break;
            }
            const std::size_t taken = readPacketFromFile(fullPacketLengthField, 0);
            stepBackBytes_ = taken > 0 ? taken : fullPacketSize;
            if (line_.link.writeBlock(frame_.data(), fullPacketSize) == 0) {
                return stopped(PartitionFailure::PacketNotSent);
            }
            result.transferred = sentAndKept(index);
            progress.packetThrough();
        }
        progress.lostSoFar(line_.lost.count);
        // No ENQ follows the last data packet, so without a look at the line a NAK for it
        // would go unnoticed and the box would stay one packet short.
        if (index >= 1 && index + 1 == frames) {
            switch (waitForLastPacketVerdict(index)) {
                case Wait::Stop:
                    return stopped(stopReason_);
                case Wait::Send:  // rejected: the loop sends it again at the next ENQ
                    result.transferred = sentAndKept(index);
                    break;
                case Wait::Silent:
                    result.ending = PartitionEnding::Complete;
                    return result;
            }
        }
    }
    result.ending = PartitionEnding::Complete;
    return result;
}

}  // namespace vx20
