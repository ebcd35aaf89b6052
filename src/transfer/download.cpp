#include "transfer/download.h"

#include <cstdio>

#include "image/image_set.h"
#include "protocol/frame.h"
#include "protocol/packet_receiver.h"
#include "protocol/partition.h"
#include "transfer/open_link.h"
#include "transfer/transfer_ending.h"

namespace vx20 {

namespace {

// Total read and write time-outs in milliseconds; 0 means none.
struct Timeouts {
    int readMs;
    int writeMs;
};

// The port's time-outs during a download, in the order they are set. The receiver sets
// its own 1000/1000 after each header.

// First wait for the box's ETB; a read that brings nothing ends this wait.
constexpr Timeouts firstAnnouncementWait{10000, 0};
// Second wait for the box's ETB; a read that brings nothing ends the download.
constexpr Timeouts secondAnnouncementWait{15000, 0};
// The wait before Flash Database and its header read; a silent read is simply repeated.
constexpr Timeouts firstPartitionWait{1000, 0};
// Set again before Application Software: its wait, header and data packets.
constexpr Timeouts applicationSoftwareWait{1000, 1000};

void setTimeouts(TransferContext& context, Timeouts timeouts) {
    context.link.setTimeouts(timeouts.readMs, timeouts.writeMs);
}

// Every ending after the port opened closes it.
int endDownload(TransferContext& context, int result) {
    context.link.close();
    return result;
}

enum class WaitOutcome { GotEtb, Silent, Cancelled, PortFailed };

// Reads single bytes until ETB arrives, dropping every other byte. With `endOnSilence`, a
// read that brings nothing ends the wait; otherwise it is simply repeated.
WaitOutcome waitForEtb(TransferContext& context, bool endOnSilence) {
    for (;;) {
        if (context.state.cancelRequested != 0) {
            return WaitOutcome::Cancelled;
        }
        context.pump.pumpOneMessage();
        std::uint8_t byte = 0;
        const ReadResult read = context.link.readByte(byte);
        // A cancel that came during the read wins over what it brought.
        if (context.state.cancelRequested != 0) {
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
void endWait(TransferContext& context, WaitOutcome outcome) {
    if (outcome == WaitOutcome::PortFailed) {
        showFailure(context, MessageId::CannotReadPort);
    }
    endDownload(context, 1);
}

// The box announces itself with ETB bytes. Stage 1 ends on ETB or silence; the ETB that
// stage 2 reads is the one answered. Anything but GotEtb has ended the download.
WaitOutcome awaitAnnouncement(TransferContext& context) {
    setTimeouts(context, firstAnnouncementWait);
    const WaitOutcome first = waitForEtb(context, true);
    if (first == WaitOutcome::Cancelled || first == WaitOutcome::PortFailed) {
        endWait(context, first);
        return first;
    }
    setTimeouts(context, secondAnnouncementWait);
    const WaitOutcome second = waitForEtb(context, true);
    if (second != WaitOutcome::GotEtb) {
        endWait(context, second);
    }
    return second;
}

void prepareBars(TransferContext& context) {
    for (const PartitionInfo& info : partitionTable) {
        context.window.setBarColour(info.barId, info.barColour);
    }
    context.window.writePartitionLabels();
    for (const PartitionInfo& info : partitionTable) {
        context.window.showControl(info.barId, true);
    }
}

// Waits for the box's ETB before `partition`, answers it, creates the partition file and
// receives the partition into it. The file is closed on return; a failed Application
// Software file is deleted.
int downloadPartition(TransferContext& context, const char* path, Partition partition,
                      OutputFile& file, PartitionRecord& record) {
    record.ending = PartitionEnding::Failed;  // until the receiver says otherwise
    const WaitOutcome wait = waitForEtb(context, false);
    if (wait != WaitOutcome::GotEtb) {
        endWait(context, wait);
        return 1;
    }
    context.link.writeByte(ACK);
    PathBuffer name;
    partitionFileName(path, partition, name);
    if (!file.create(name.data())) {
        showFailure(context, MessageId::PartitionFileNotCreated);
        return endDownload(context, 1);
    }
    context.priorities.setThreadTimeCritical();
    PacketReceiver receiver;
    const int received = receiver.receivePartition(context, partition, file, record);
    context.priorities.setThreadNormal();
    file.close();
    if (received != 0) {
        if (partition == Partition::ApplicationSoftware) {
            file.remove(name.data());
        }
        return endDownload(context, 1);
    }
    return 0;
}

int finish(TransferContext& context) {
    TransferState& state = context.state;
    // packetsLost, not the 16-bit count: 65,536 rejections must not pass for none.
    if (state.packetsLost) {
        char text[100];
        std::snprintf(text, sizeof text, messageText(MessageId::PacketsLost).text,
                      static_cast<int>(state.lostPackets));
        showFailure(context, MessageId::PacketsLost, text);
        return endDownload(context, 1);
    }
    if (state.partitionCutShort) {
        showFailure(context, MessageId::TransferIncomplete);
        return endDownload(context, 1);
    }
    context.window.setStatusLine(StatusText::transferComplete);
    context.link.close();
    showMessage(context.window, MessageId::DownloadComplete);
    return 0;
}

// Every step up to the final message; 0 when the download completed, 1 when it stopped.
int download(TransferContext& context, const char* path, OutputFile& file,
             TransferOutcome& outcome) {
    context.priorities.raiseProcessToRealtime();
    context.window.setTitle(StatusText::receivingTitle);

    // Refused before the port is opened and before any file is written.
    if (!isImageSetPath(path)) {
        showFailure(context, MessageId::BadImageSetPath);
        return 1;
    }
    const std::uint32_t packetLength = context.settings.packetLength();
    if (!packetLengthFits(packetLength)) {
        showPacketLengthTooLarge(context, packetLength);
        return 1;
    }

    if (openLink(context) != 0) {
        return 1;
    }
    context.window.setStatusLine(StatusText::turnOnBoxForDownload);
    // A failure has been shown; the download goes on without the index file.
    writeImageSetIndex(context.window, file, path);

    for (PartitionRecord& record : outcome.partitions) {
        record.selected = true;
    }
    const WaitOutcome announcement = awaitAnnouncement(context);
    if (announcement != WaitOutcome::GotEtb) {
        if (announcement == WaitOutcome::Silent) {
            outcome.ending = TransferEnding::BoxSilent;
        }
        return 1;
    }
    context.link.writeByte(ACK);
    context.window.setStatusLine(partitionTable[0].receivingStatus);
    prepareBars(context);
    setTimeouts(context, firstPartitionWait);

    for (const PartitionInfo& info : partitionTable) {
        if (info.partition == Partition::ApplicationSoftware) {
            setTimeouts(context, applicationSoftwareWait);
            context.window.setStatusLine(info.receivingStatus);
        } else if (info.partition != Partition::FlashDatabase) {
            // The status line names a partition before its wait begins.
            context.window.setStatusLine(info.receivingStatus);
        }
        if (downloadPartition(context, path, info.partition, file,
                              outcome.partition(info.partition)) != 0) {
            return 1;
        }
    }
    return finish(context);
}

}  // namespace

TransferOutcome runDownload(TransferContext& context, const char* path, OutputFile& file) {
    beginTransfer(context.state);
    TransferOutcome outcome;
    const int result = download(context, path, file, outcome);
    return endTransfer(context.state, result == 0, outcome);
}

}  // namespace vx20
