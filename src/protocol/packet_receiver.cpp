#include "protocol/packet_receiver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vx20 {

namespace {

constexpr int dataReadTimeoutMs = 1000;   // read total for data packets, set after the header
constexpr int dataWriteTimeoutMs = 1000;  // write total for ENQ/NAK, set after the header

void showError(TransferContext& context, const char* text) {
    context.window.showMessage(text, "Error", MessageIcon::Error, MessageOwner::StatusDialog);
}

enum class HeaderOutcome { Received, Failed, PortFailed, Cancelled };

// A cancel that came while a read waited wins over what the read brought: a read cut short
// by it, or one that timed out meanwhile, is no answer from the box.
bool cancelled(const TransferContext& context) {
    return context.state.cancelRequested.load() != 0;
}

struct HeaderResult {
    HeaderOutcome outcome = HeaderOutcome::Failed;
    std::size_t length = 0;      // H
    std::int32_t announced = 0;  // N
};

// The header step. A failed read of the port is told apart, so that the caller does not
// follow its message with "Failed to read header packet". `reply` takes the whole reply,
// line noise included.
HeaderResult readHeader(TransferContext& context, Partition partition, PacketBuffer& reply,
                        PacketBuffer& frame) {
    HeaderResult result;
    context.link.writeByte(ENQ);
    reply.fill(0);
    // A header is shorter than the buffer, so this read normally lasts its whole time-out.
    const ReadResult read = context.link.readBlock(reply.data(), reply.size());
    if (cancelled(context)) {
        result.outcome = HeaderOutcome::Cancelled;
        return result;
    }
    if (read.failed) {
        showError(context, cannotReadPortText);
        result.outcome = HeaderOutcome::PortFailed;
        return result;
    }
    if (read.count == 0) {
        showError(context, "Header packet NOT received!");
        return result;
    }
    // Bytes before the first STX are line noise.
    const auto received = reply.begin() + static_cast<std::ptrdiff_t>(read.count);
    const auto start = std::find(reply.begin(), received, STX);
    const std::size_t startAt = static_cast<std::size_t>(start - reply.begin());
    const std::size_t available = reply.size() - startAt;  // buffer left from the STX on
    const auto fields = start == received
                            ? std::nullopt
                            : readHeaderFields(reply.data() + startAt, available, partition);
    if (!fields || fields->length + endByteOffset >= available ||
        reply[startAt + fields->length + endByteOffset] != ETX) {
        showError(context, "Header Packet Invalid");
        return result;
    }
    result.length = fields->length + frameOverhead;
    result.announced = fields->announced;
    std::memcpy(frame.data(), reply.data() + startAt, result.length);
    context.window.setBarRange(partitionInfo(partition).barId, 0, result.announced);
    result.outcome = HeaderOutcome::Received;
    return result;
}

void showLostPacketTitle(TransferContext& context) {
    char title[64];
    std::snprintf(title, sizeof title, "Receiving Status - Packets lost: %i",
                  static_cast<int>(context.state.lostPackets));
    context.window.setTitle(title);
    context.window.repaint();
}

// True when the reply in `reply` holds a whole frame of length `length` with a right sum.
// The end byte must lie inside the buffer; the buffer is zero-filled, so a frame that runs
// past the bytes received fails the end-byte test.
bool frameAccepted(const PacketBuffer& reply, std::size_t length) {
    if (length + endByteOffset >= reply.size() || reply[length + endByteOffset] != ETX) {
        return false;
    }
    return frameSum(reply.data(), length) == frameSumField(reply.data(), length);
}

}  // namespace

bool packetLengthFits(std::uint32_t packetLength) {
    return packetLength <= maxPacketLength;
}

void showPacketLengthTooLarge(TransferWindow& window, std::uint32_t packetLength) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "PacketLength %u in config.ini is too large: a data packet of PacketLength "
                  "+ 21 bytes must fit the 3000-byte buffer, so the largest is %u.\n\n"
                  "Correct PacketLength and try again",
                  static_cast<unsigned>(packetLength), static_cast<unsigned>(maxPacketLength));
    window.showMessage(text, "Error", MessageIcon::Error, MessageOwner::StatusDialog);
}

int PacketReceiver::receiveHeaderPacket(TransferContext& context, Partition partition,
                                        PacketBuffer& frame, std::int32_t& announced) {
    const HeaderResult header = readHeader(context, partition, headerReply_, frame);
    if (header.outcome != HeaderOutcome::Received) {
        return 1;
    }
    announced = header.announced;
    return static_cast<int>(header.length);
}

int PacketReceiver::receivePartition(TransferContext& context, Partition partition,
                                     OutputFile& file) {
    PacketBuffer& reply = receive_;
    PacketBuffer& frame = frame_;
    reply.fill(0);
    frame.fill(0);
    const HeaderResult header = readHeader(context, partition, headerReply_, frame);
    if (header.outcome == HeaderOutcome::Failed) {
        showError(context, "Failed to read header packet");
    }
    if (header.outcome != HeaderOutcome::Received) {
        return 1;
    }

    bool good = true;
    // Read once per partition: config.ini may have changed since the transfer began.
    const std::uint32_t packetLength = context.settings.packetLength();
    if (!packetLengthFits(packetLength)) {
        showPacketLengthTooLarge(context.window, packetLength);
        return 1;
    }
    const std::size_t fullReply = packetLength + packetOverhead;
    context.link.setTimeouts(dataReadTimeoutMs, dataWriteTimeoutMs);

    if (writeChecked(context.window, file, frame.data(), header.length) != 0) {
        return 1;
    }

    const int barId = partitionInfo(partition).barId;
    std::int32_t accepted = 0;
    while (accepted < header.announced) {
        if (cancelled(context)) {
            return 1;
        }
        context.pump.pumpOneMessage();
        frame.fill(0);
        if (good) {
            context.link.writeByte(ENQ);
        } else {
            countLostPacket(context.state);
            context.link.writeByte(NAK);
        }
        reply.fill(0);
        const ReadResult read = context.link.readBlock(reply.data(), fullReply);
        const bool shortReply =
            read.count == 0 || (read.count < fullReply && reply[read.count - 1] != ETX);
        // A read the user cut short by cancelling says nothing about the box's end of the
        // partition: it must not pass for a complete one, nor a failure under a cancel for
        // a port error (a whole packet is still taken; the next pass stops).
        if (cancelled(context) && (read.failed || shortReply)) {
            return 1;
        }
        if (read.failed) {
            showError(context, cannotReadPortText);
            return 1;
        }
        if (read.count == 0) {
            return 0;  // the box has nothing more: the partition is complete
        }
        if (shortReply) {
            return 0;  // a short reply that is not a frame ends the partition
        }
        if (reply[0] != STX) {
            if (partition == Partition::ApplicationSoftware) {
                // The box ends Application Software early: what it has is all there is.
                context.window.setBarPosition(barId, header.announced);
                return 0;
            }
            showError(context, "Error - Partition is wrong size\n\nRestart Windows and try again");
            return 1;
        }
        const std::size_t length = frameLength(reply.data());
        if (length >= packetBufferSize) {
            showError(context, "Packet length wrong");
            // The transfer goes on, but must not report this image as complete.
            context.state.partitionCutShort = true;
            return 0;
        }
        good = frameAccepted(reply, length);
        if (good) {
            const std::size_t size = length + frameOverhead;
            std::memcpy(frame.data(), reply.data(), size);
            if (writeChecked(context.window, file, frame.data(), size) != 0) {
                return 1;
            }
            context.window.stepBar(barId, 1);
            ++accepted;
        }
        reply.fill(0);
        frame.fill(0);
        showLostPacketTitle(context);
    }
    return 0;
}

}  // namespace vx20
