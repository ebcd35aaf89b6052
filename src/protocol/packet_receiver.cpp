#include "protocol/packet_receiver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vx20 {

namespace {

constexpr int dataReadTimeoutMs = 1000;   // read total for data packets, set after the header
constexpr int dataWriteTimeoutMs = 1000;  // write total for ENQ/NAK, set after the header

// Writes `size` bytes; on a failed or short write shows why and returns false.
bool writeOrFail(TransferContext& context, OutputFile& file, const std::uint8_t* data,
                 std::size_t size) {
    const MessageId problem = writeProblem(file, data, size);
    if (problem != MessageId::None) {
        showFailure(context, problem);
        return false;
    }
    return true;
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
// follow its message with "Failed to read header packet".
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
        showFailure(context, MessageId::CannotReadPort);
        result.outcome = HeaderOutcome::PortFailed;
        return result;
    }
    if (read.count == 0) {
        showFailure(context, MessageId::HeaderNotReceived);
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
        showFailure(context, MessageId::HeaderInvalid);
        return result;
    }
    result.length = fields->length + frameOverhead;
    result.announced = fields->announced;
    std::memcpy(frame.data(), reply.data() + startAt, result.length);
    context.window.setBarRange(partitionInfo(partition).barId, 0, result.announced);
    result.outcome = HeaderOutcome::Received;
    return result;
}

void showLostPacketTitle(TransferContext& context, std::uint16_t lostPackets) {
    char title[64];
    std::snprintf(title, sizeof title, StatusText::receivingLostTitle,
                  static_cast<int>(lostPackets));
    context.window.setLostPacketsTitle(title, lostPackets);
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

void showPacketLengthTooLarge(TransferContext& context, std::uint32_t packetLength) {
    char text[200];
    std::snprintf(text, sizeof text, messageText(MessageId::PacketLengthTooLarge).text,
                  static_cast<unsigned>(packetLength), static_cast<unsigned>(maxPacketLength));
    showFailure(context, MessageId::PacketLengthTooLarge, text);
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
    PartitionRecord record;
    return receivePartition(context, partition, file, record);
}

int PacketReceiver::receivePartition(TransferContext& context, Partition partition,
                                     OutputFile& file, PartitionRecord& record) {
    record.ending = PartitionEnding::Failed;  // until it ends otherwise
    PacketBuffer& reply = receive_;
    PacketBuffer& frame = frame_;
    reply.fill(0);
    frame.fill(0);
    const HeaderResult header = readHeader(context, partition, headerReply_, frame);
    if (header.outcome == HeaderOutcome::Failed) {
        showFailure(context, MessageId::HeaderReadFailed);
    }
    if (header.outcome != HeaderOutcome::Received) {
        return 1;
    }

    bool good = true;
    // Read once per partition: config.ini may have changed since the transfer began.
    const std::uint32_t packetLength = context.settings.packetLength();
    if (!packetLengthFits(packetLength)) {
        showPacketLengthTooLarge(context, packetLength);
        return 1;
    }
    record.announced = header.announced;
    const std::size_t fullReply = packetLength + packetOverhead;
    context.link.setTimeouts(dataReadTimeoutMs, dataWriteTimeoutMs);

    if (!writeOrFail(context, file, frame.data(), header.length)) {
        return 1;
    }

    const int barId = partitionInfo(partition).barId;
    // The box may end a partition before all it announced: what it sent is all there is.
    const auto endedByBox = [&] {
        record.ending = PartitionEnding::CutShortByBox;
        return 0;
    };
    // The window shows a packet once the request for the next one is out: a redraw (a
    // terminal write, a repaint) never stands between a packet's last byte and that request.
    // The accepted packet goes to the file then too, while the box sends the next one: a
    // file write can stall for milliseconds when the system flushes its cache.
    std::size_t unstoredSize = 0;  // an accepted packet waiting in `frame`
    const auto storeAccepted = [&] {
        const std::size_t size = unstoredSize;
        unstoredSize = 0;
        const bool stored = size == 0 || writeOrFail(context, file, frame.data(), size);
        frame.fill(0);
        return stored;
    };
    bool progressPending = false;
    bool stepPending = false;
    std::uint16_t lostPending = 0;
    const auto showProgress = [&] {
        if (progressPending) {
            if (stepPending) {
                context.window.stepBar(barId, 1);
            }
            showLostPacketTitle(context, lostPending);
            progressPending = false;
        }
    };
    std::int32_t& accepted = record.transferred;
    while (accepted < header.announced) {
        if (cancelled(context)) {
            storeAccepted();
            showProgress();
            return 1;
        }
        context.pump.pumpOneMessage();
        if (good) {
            context.link.writeByte(ENQ);
        } else {
            countLostPacket(context.state);
            context.link.writeByte(NAK);
        }
        if (!storeAccepted()) {
            return 1;
        }
        showProgress();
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
            showFailure(context, MessageId::CannotReadPort);
            return 1;
        }
        if (read.count == 0) {
            return endedByBox();  // the box has nothing more: the partition is complete
        }
        if (shortReply) {
            return endedByBox();  // a short reply that is not a frame ends the partition
        }
        if (reply[0] != STX) {
            if (partition == Partition::ApplicationSoftware) {
                // The box ends Application Software early: what it has is all there is.
                context.window.setBarPosition(barId, header.announced);
                return endedByBox();
            }
            showFailure(context, MessageId::PartitionWrongSize);
            return 1;
        }
        const std::size_t length = frameLength(reply.data());
        if (length >= packetBufferSize) {
            // Shown, but the transfer goes on; it must not report this image as complete.
            showMessage(context.window, MessageId::PacketLengthWrong);
            context.state.partitionCutShort = true;
            return endedByBox();
        }
        good = frameAccepted(reply, length);
        if (good) {
            const std::size_t size = length + frameOverhead;
            std::memcpy(frame.data(), reply.data(), size);
            unstoredSize = size;
            ++accepted;
        }
        reply.fill(0);
        progressPending = true;
        stepPending = good;
        lostPending = context.state.lostPackets;
    }
    if (!storeAccepted()) {
        return 1;
    }
    showProgress();
    record.ending = PartitionEnding::Complete;
    return 0;
}

}  // namespace vx20
