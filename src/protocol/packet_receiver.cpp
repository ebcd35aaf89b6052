#include "protocol/packet_receiver.h"

#include <algorithm>
#include <cstring>

#include "protocol/timeouts.h"

namespace vx20 {

namespace {

PartitionFailure failureOf(WriteProblem problem) {
    return problem == WriteProblem::Failed ? PartitionFailure::WriteFailed
                                           : PartitionFailure::WrongByteCount;
}

// The header step. A cancel that came while the read waited wins over what the read
// brought: a read cut short by it, or one that timed out meanwhile, is no answer.
HeaderReceipt readHeader(PacketLine& line, Partition partition, PartitionProgress& progress,
                         PacketBuffer& reply, PacketBuffer& frame) {
    HeaderReceipt result;
    line.link.writeByte(ENQ);
    reply.fill(0);
    // A header is shorter than the buffer, so this read normally lasts its whole time-out.
    const ReadResult read = line.link.readBlock(reply.data(), reply.size());
    if (line.cancelled()) {
        result.failure = PartitionFailure::Cancelled;
        return result;
    }
    if (read.failed) {
        result.failure = PartitionFailure::CannotReadPort;
        return result;
    }
    if (read.count == 0) {
        result.failure = PartitionFailure::HeaderNotReceived;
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
        result.failure = PartitionFailure::HeaderInvalid;
        return result;
    }
    result.length = fields->length + frameOverhead;
    result.announced = fields->announced;
    std::memcpy(frame.data(), reply.data() + startAt, result.length);
    progress.announced(result.announced);
    return result;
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

HeaderReceipt PacketReceiver::receiveHeaderPacket(PacketLine& line, Partition partition,
                                                  PartitionProgress& progress,
                                                  PacketBuffer& frame) {
    return readHeader(line, partition, progress, headerReply_, frame);
}

PartitionResult PacketReceiver::receivePartition(PacketLine& line, const Settings& settings,
                                                 Partition partition, OutputFile& file,
                                                 PartitionProgress& progress) {
    PartitionResult result;  // Failed until it ends otherwise
    const auto stopped = [&result](PartitionFailure failure) {
        result.failure = failure;
        return result;
    };
    PacketBuffer& reply = receive_;
    PacketBuffer& frame = frame_;
    reply.fill(0);
    frame.fill(0);
    const HeaderReceipt header = readHeader(line, partition, progress, headerReply_, frame);
    if (header.failure != PartitionFailure::None) {
        return stopped(header.failure);
    }

    bool good = true;
    const std::uint32_t packetLength = settings.packetLength();
    if (!packetLengthFits(packetLength)) {
        result.value = packetLength;
        return stopped(PartitionFailure::PacketLengthTooLarge);
    }
    result.announced = header.announced;
    const std::size_t fullReply = packetLength + packetOverhead;
    line.link.setTimeouts(DownloadTimeouts::receiving.readMs, DownloadTimeouts::receiving.writeMs);

    if (const WriteProblem problem = writeWhole(file, frame.data(), header.length);
        problem != WriteProblem::None) {
        return stopped(failureOf(problem));
    }

    // The box may end a partition before all it announced: what it sent is all there is.
    const auto endedByBox = [&result] {
        result.ending = PartitionEnding::CutShortByBox;
        return result;
    };
    // The window shows a packet once the request for the next one is out: a redraw (a
    // terminal write, a repaint) never stands between a packet's last byte and that request.
    // The accepted packet goes to the file then too, while the box sends the next one: a
    // file write can stall for milliseconds when the system flushes its cache.
    std::size_t unstoredSize = 0;  // an accepted packet waiting in `frame`
    const auto storeAccepted = [&] {
        const std::size_t size = unstoredSize;
        unstoredSize = 0;
        const WriteProblem problem =
            size == 0 ? WriteProblem::None : writeWhole(file, frame.data(), size);
        frame.fill(0);
        return problem;
    };
    bool progressPending = false;
    bool stepPending = false;
    std::uint16_t lostPending = 0;
    const auto showProgress = [&] {
        if (progressPending) {
            if (stepPending) {
                progress.packetThrough();
            }
            progress.lostSoFar(lostPending);
            progressPending = false;
        }
    };
    std::int32_t& accepted = result.transferred;
    while (accepted < header.announced) {
        if (line.cancelled()) {
            const WriteProblem problem = storeAccepted();
            showProgress();
            return stopped(problem == WriteProblem::None ? PartitionFailure::Cancelled
                                                         : failureOf(problem));
        }
        line.pump.pumpOneMessage();
        if (good) {
            line.link.writeByte(ENQ);
        } else {
            line.lost.countOne();
            line.link.writeByte(NAK);
        }
        if (const WriteProblem problem = storeAccepted(); problem != WriteProblem::None) {
            return stopped(failureOf(problem));
        }
        showProgress();
        reply.fill(0);
        const ReadResult read = line.link.readBlock(reply.data(), fullReply);
        const bool shortReply =
            read.count == 0 || (read.count < fullReply && reply[read.count - 1] != ETX);
        // A read the user cut short by cancelling says nothing about the box's end of the
        // partition: it must not pass for a complete one, nor a failure under a cancel for
        // a port error (a whole packet is still taken; the next pass stops).
        if (line.cancelled() && (read.failed || shortReply)) {
            return stopped(PartitionFailure::Cancelled);
        }
        if (read.failed) {
            return stopped(PartitionFailure::CannotReadPort);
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
                progress.endedEarly(header.announced);
                return endedByBox();
            }
            return stopped(PartitionFailure::PartitionWrongSize);
        }
        const std::size_t length = frameLength(reply.data());
        if (length >= packetBufferSize) {
            // The transfer goes on; it must not report this image as complete.
            result.packetLengthWrong = true;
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
        lostPending = line.lost.count;
    }
    if (const WriteProblem problem = storeAccepted(); problem != WriteProblem::None) {
        return stopped(failureOf(problem));
    }
    showProgress();
    result.ending = PartitionEnding::Complete;
    return result;
}

}  // namespace vx20
