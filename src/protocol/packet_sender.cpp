#include "protocol/packet_sender.h"

#include <algorithm>
#include <cstdio>

#include "protocol/upload_timeouts.h"

namespace vx20 {

namespace {
constexpr std::uint8_t padByte = 0xFF;       // stands for every byte past the end of the file
constexpr std::size_t urtPrefixSize = 6;     // bytes before a .urt file's header frame
constexpr std::size_t titleBufferSize = 64;  // "Sending Status - Packets lost: 65535"

// Data packets the box holds when packet `index` (1 for the first data packet) is the
// last one sent and not rejected.
std::int32_t sentAndKept(std::int64_t index) {
    return index < 0 ? 0 : static_cast<std::int32_t>(std::min<std::int64_t>(index, INT32_MAX));
}
}  // namespace

void PacketSender::readPacketFromFile(std::size_t length, std::size_t skip) {
    frame_.fill(0);
    for (std::size_t i = 0; i < skip; ++i) {
        file_.readByte();
    }
    int byte = padByte;
    for (int next = file_.readByte(); next >= 0; next = file_.readByte()) {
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
}

int PacketSender::fail(MessageId message) {
    showFailure(context_, message);
    return 1;
}

// One pass's read: a byte that arrives becomes the held byte. A cancel that came during the
// read wins over what it brought (Stop, no message); a failed read is told (Stop).
PacketSender::Wait PacketSender::readControlByte(bool& gotByte) {
    std::uint8_t byte = 0;
    const ReadResult result = context_.link.readByte(byte);
    if (context_.state.cancelRequested.load() != 0) {
        return Wait::Stop;
    }
    if (result.failed) {
        fail(MessageId::CannotReadPort);
        return Wait::Stop;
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
    if (context_.state.cancelRequested.load() != 0) {
        return Wait::Stop;
    }
    context_.pump.pumpOneMessage();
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
        if (!gotByte && context_.state.cancelRequested.load() != 0) {
            return Wait::Stop;
        }
        // A NAK, newly read or still held over a silent read, steps back one packet.
        if (heldByte_ == NAK) {
            countLostPacket(context_.state);
            file_.stepBack(fullPacketSize);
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
        countLostPacket(context_.state);
        file_.stepBack(fullPacketSize);
        --index;
        return Wait::Send;
    }
    return Wait::Silent;
}

void PacketSender::showLostPacketsTitle() {
    char title[titleBufferSize];
    std::snprintf(title, sizeof title, StatusText::sendingLostTitle,
                  static_cast<int>(context_.state.lostPackets));
    context_.window.setLostPacketsTitle(title, context_.state.lostPackets);
    context_.window.repaint();
}

int PacketSender::sendPartition(std::int32_t count, std::uint16_t headerLength, int bar) {
    PartitionRecord record;
    return sendPartition(count, headerLength, bar, record);
}

int PacketSender::sendPartition(std::int32_t count, std::uint16_t headerLength, int bar,
                                PartitionRecord& record) {
    record.announced = count;
    record.transferred = 0;
    record.ending = PartitionEnding::Failed;  // until it ends otherwise
    context_.link.setTimeouts(UploadTimeouts::sending.readMs, UploadTimeouts::sending.writeMs);
    heldByte_ = 0;
    // A header frame is sent from the buffer and so never longer than it.
    const std::size_t headerSize =
        headerLength + frameOverhead < frame_.size() ? headerLength + frameOverhead : frame_.size();
    // 64 bits: a count near 2^31 (from a .urt file) must not overflow count + 1.
    const std::int64_t frames = std::int64_t{count} + 1;
    for (std::int64_t index = 0; index < frames; ++index) {
        if (index == 0) {
            if (waitForHeaderRequest() == Wait::Stop) {
                return 1;
            }
            readPacketFromFile(headerLength, context_.state.urtMode != 0 ? urtPrefixSize : 0);
            if (context_.link.writeBlock(frame_.data(), headerSize) == 0) {
                return fail(MessageId::HeaderNotSent);
            }
        } else {
            switch (waitForDataRequest(index)) {
                case Wait::Stop:
                    return 1;
                case Wait::Silent:
                    context_.window.setBarPosition(bar, count);
                    record.transferred = sentAndKept(index - 1);
                    record.ending = PartitionEnding::CutShortByBox;
                    return 0;
                case Wait::Send:
                    break;
            }
            readPacketFromFile(fullPacketLengthField, 0);
            if (context_.link.writeBlock(frame_.data(), fullPacketSize) == 0) {
                return fail(MessageId::PacketNotSent);
            }
            record.transferred = sentAndKept(index);
            context_.window.stepBar(bar, 1);
        }
        showLostPacketsTitle();
        // No ENQ follows the last data packet, so without a look at the line a NAK for it
        // would go unnoticed and the box would stay one packet short.
        if (index >= 1 && index + 1 == frames) {
            switch (waitForLastPacketVerdict(index)) {
                case Wait::Stop:
                    return 1;
                case Wait::Send:  // rejected: the loop sends it again at the next ENQ
                    record.transferred = sentAndKept(index);
                    break;
                case Wait::Silent:
                    record.ending = PartitionEnding::Complete;
                    return 0;
            }
        }
    }
    record.ending = PartitionEnding::Complete;
    return 0;
}

}  // namespace vx20
