#include "transfer/download.h"

#include <cstdio>

#include "format/frame.h"
#include "format/partition.h"
#include "image/image_set.h"
#include "protocol/packet_receiver.h"
#include "protocol/timeouts.h"
#include "transfer/open_link.h"
#include "transfer/partition_bar.h"
#include "transfer/transfer_ending.h"

namespace vx20 {

namespace {

constexpr std::size_t messageBufferSize = 200;  // a message with a number filled in

enum class WaitOutcome { GotEtb, Silent, Cancelled, PortFailed };

class Download {
  public:
    Download(TransferContext& context, const char* path, OutputFile& file)
        : context_(context), path_(path), file_(file) {}

    TransferOutcome run();

  private:
    int fail(MessageId message, const char* text = nullptr) {
        return showFailure(context_.window, outcome_, message, text);
    }
    int refusePacketLength(std::uint32_t packetLength);
    void setTimeouts(LinkTimeouts timeouts) {
        context_.link.setTimeouts(timeouts.readMs, timeouts.writeMs);
    }
    int endDownload(int result);  // every ending after the port opened closes it
    WaitOutcome waitForEtb(bool endOnSilence);
    void endWait(WaitOutcome outcome);
    WaitOutcome awaitAnnouncement();
    void writeIndex();
    void prepareBars();
    int downloadPartition(Partition partition, PartitionRecord& record);
    void tell(const PartitionResult& result);
    int finish();
    int download();  // every step; 0 when the download completed, 1 when it stopped

    TransferContext& context_;
    const char* path_;
    OutputFile& file_;
    TransferOutcome outcome_;
    // A partition ended at a packet with a wrong length: the image is not complete.
    bool cutShort_ = false;
};

int Download::refusePacketLength(std::uint32_t packetLength) {
    char text[messageBufferSize];
    std::snprintf(text, sizeof text, messageText(MessageId::PacketLengthTooLarge).text,
                  static_cast<unsigned>(packetLength), static_cast<unsigned>(maxPacketLength));
    return fail(MessageId::PacketLengthTooLarge, text);
}

int Download::endDownload(int result) {
    context_.link.close();
    return result;
}

// Reads single bytes until ETB arrives, dropping every other byte. With `endOnSilence`, a
// read that brings nothing ends the wait; otherwise it is simply repeated.
WaitOutcome Download::waitForEtb(bool endOnSilence) {
    for (;;) {
        if (context_.state.cancelRequested != 0) {
            return WaitOutcome::Cancelled;
        }
        context_.pump.pumpOneMessage();
        std::uint8_t byte = 0;
        const ReadResult read = context_.link.readByte(byte);
        // A cancel that came during the read wins over what it brought.
        if (context_.state.cancelRequested != 0) {
            return WaitOutcome::Cancelled;
        }
        if (read.failed) {
            return WaitOutcome::PortFailed;
        }
        if (read.count == 0) {
            if (endOnSilence) {
                return WaitOutcome::Silent;
            }
        } else if (byte == ETB) {
            return WaitOutcome::GotEtb;
        }
    }
}

// Ends the download after a wait that did not bring ETB; a silent line ends it quietly.
void Download::endWait(WaitOutcome outcome) {
    if (outcome == WaitOutcome::PortFailed) {
        fail(MessageId::CannotReadPort);
    }
    endDownload(1);
}

// The box announces itself with ETB bytes. Stage 1 ends on ETB or silence; the ETB that
// stage 2 reads is the one answered. Anything but GotEtb has ended the download.
WaitOutcome Download::awaitAnnouncement() {
    setTimeouts(DownloadTimeouts::firstAnnouncementWait);
    const WaitOutcome first = waitForEtb(true);
    if (first == WaitOutcome::Cancelled || first == WaitOutcome::PortFailed) {
        endWait(first);
        return first;
    }
    setTimeouts(DownloadTimeouts::secondAnnouncementWait);
    const WaitOutcome second = waitForEtb(true);
    if (second != WaitOutcome::GotEtb) {
        endWait(second);
    }
    return second;
}

// A failure is told while the file is still open; the download goes on without the index.
void Download::writeIndex() {
    switch (writeImageSetIndex(file_, path_)) {
        case IndexProblem::None:
            break;
        case IndexProblem::BadPath:
            showMessage(context_.window, MessageId::BadImageSetPath);
            break;
        case IndexProblem::NotCreated:
            showMessage(context_.window, MessageId::IndexFileNotCreated);
            break;
        case IndexProblem::WriteFailed:
            showMessage(context_.window, MessageId::WriteFailed);
            break;
        case IndexProblem::WrongByteCount:
            showMessage(context_.window, MessageId::WrongByteCount);
            break;
    }
    file_.close();
}

void Download::prepareBars() {
    for (const PartitionInfo& info : partitionTable) {
        context_.window.setBarColour(info.barId, info.barColour);
    }
    context_.window.writePartitionLabels();
    for (const PartitionInfo& info : partitionTable) {
        context_.window.showControl(info.barId, true);
    }
}

// Tells what a partition's result calls for: a packet with a wrong length (the transfer
// goes on, but cannot complete), or the failure that stopped it.
void Download::tell(const PartitionResult& result) {
    if (result.packetLengthWrong) {
        showMessage(context_.window, MessageId::PacketLengthWrong);
        cutShort_ = true;
    }
    switch (result.failure) {
        case PartitionFailure::None:
        case PartitionFailure::Cancelled:
            break;
        case PartitionFailure::PacketLengthTooLarge:
            refusePacketLength(result.value);
            break;
        case PartitionFailure::HeaderNotReceived:
        case PartitionFailure::HeaderInvalid:
            fail(messageFor(result.failure));
            fail(MessageId::HeaderReadFailed);
            break;
        default:
            fail(messageFor(result.failure));
            break;
    }
}

// Waits for the box's ETB before `partition`, answers it, creates the partition file and
// receives the partition into it. Whatever the partition brought is told while its file is
// open; then the file is closed, and a failed Application Software file is deleted.
int Download::downloadPartition(Partition partition, PartitionRecord& record) {
    record.ending = PartitionEnding::Failed;  // until the receiver says otherwise
    const WaitOutcome wait = waitForEtb(false);
    if (wait != WaitOutcome::GotEtb) {
        endWait(wait);
        return 1;
    }
    context_.link.writeByte(ACK);
    PathBuffer name;
    partitionFileName(path_, partition, name);
    if (!file_.create(name.data())) {
        fail(MessageId::PartitionFileNotCreated);
        return endDownload(1);
    }
    context_.priorities.setThreadTimeCritical();
    PacketReceiver receiver;
    PacketLine line = context_.packetLine();
    PartitionBar bar(context_.window, partitionInfo(partition).barId,
                     StatusText::receivingLostTitle);
    const PartitionResult result =
        receiver.receivePartition(line, context_.settings, partition, file_, bar);
    record.take(result);
    tell(result);
    context_.priorities.setThreadNormal();
    file_.close();
    if (result.stopped()) {
        if (partition == Partition::ApplicationSoftware) {
            file_.remove(name.data());
        }
        return endDownload(1);
    }
    return 0;
}

int Download::finish() {
    const LostPackets& lost = context_.state.lost;
    // Whether any was lost, not the 16-bit count: 65,536 rejections must not pass for none.
    if (lost.any) {
        char text[messageBufferSize];
        std::snprintf(text, sizeof text, messageText(MessageId::PacketsLost).text,
                      static_cast<int>(lost.count));
        fail(MessageId::PacketsLost, text);
        return endDownload(1);
    }
    if (cutShort_) {
        fail(MessageId::TransferIncomplete);
        return endDownload(1);
    }
    context_.window.setStatusLine(StatusText::transferComplete);
    context_.link.close();
    showMessage(context_.window, MessageId::DownloadComplete);
    return 0;
}

int Download::download() {
    context_.priorities.raiseProcessToRealtime();
    context_.window.setTitle(StatusText::receivingTitle);

    // Refused before the port is opened and before any file is written.
    if (!isImageSetPath(path_)) {
        return fail(MessageId::BadImageSetPath);
    }
    const std::uint32_t packetLength = context_.settings.packetLength();
    if (!packetLengthFits(packetLength)) {
        return refusePacketLength(packetLength);
    }

    if (openLink(context_, outcome_) != 0) {
        return 1;
    }
    context_.window.setStatusLine(StatusText::turnOnBoxForDownload);
    writeIndex();

    for (PartitionRecord& record : outcome_.partitions) {
        record.selected = true;
    }
    const WaitOutcome announcement = awaitAnnouncement();
    if (announcement != WaitOutcome::GotEtb) {
        if (announcement == WaitOutcome::Silent) {
            outcome_.ending = TransferEnding::BoxSilent;
        }
        return 1;
    }
    context_.link.writeByte(ACK);
    context_.window.setStatusLine(partitionTable[0].receivingStatus);
    prepareBars();
    setTimeouts(DownloadTimeouts::firstPartitionWait);

    for (const PartitionInfo& info : partitionTable) {
        if (info.partition == Partition::ApplicationSoftware) {
            setTimeouts(DownloadTimeouts::applicationSoftwareWait);
            context_.window.setStatusLine(info.receivingStatus);
        } else if (info.partition != Partition::FlashDatabase) {
            // The status line names a partition before its wait begins.
            context_.window.setStatusLine(info.receivingStatus);
        }
        if (downloadPartition(info.partition, outcome_.partition(info.partition)) != 0) {
            return 1;
        }
    }
    return finish();
}

TransferOutcome Download::run() {
    beginTransfer(context_.state);
    const int result = download();
    return endTransfer(context_.state, result == 0, outcome_);
}

}  // namespace

TransferOutcome runDownload(TransferContext& context, const char* path, OutputFile& file) {
    Download download(context, path, file);
    return download.run();
}

}  // namespace vx20
