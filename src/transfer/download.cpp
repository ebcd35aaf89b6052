#include "transfer/download.h"

#include <cstdio>

#include "image/image_set.h"
#include "protocol/frame.h"
#include "transfer/open_link.h"
#include "protocol/packet_receiver.h"
#include "protocol/partition.h"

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

// The status title while the download waits for the box.
constexpr const char* waitTitle = "Receiving Status - Wait To Return To Main Screen";

void setTimeouts(TransferContext& context, Timeouts timeouts) {
    context.link.setTimeouts(timeouts.readMs, timeouts.writeMs);
}

void showError(TransferContext& context, const char* text) {
    context.window.showMessage(text, "Error", MessageIcon::Error, MessageOwner::StatusDialog);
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
int endWait(TransferContext& context, WaitOutcome outcome) {
    if (outcome == WaitOutcome::PortFailed) {
        showError(context, cannotReadPortText);
    }
    return endDownload(context, 1);
}

// The box announces itself with ETB bytes. Stage 1 ends on ETB or silence; the ETB that
// stage 2 reads is the one answered.
int awaitAnnouncement(TransferContext& context) {
    setTimeouts(context, firstAnnouncementWait);
    const WaitOutcome first = waitForEtb(context, true);
    if (first == WaitOutcome::Cancelled || first == WaitOutcome::PortFailed) {
        return endWait(context, first);
    }
    setTimeouts(context, secondAnnouncementWait);
    const WaitOutcome second = waitForEtb(context, true);
    if (second != WaitOutcome::GotEtb) {
        return endWait(context, second);
    }
    return 0;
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
                      OutputFile& file) {
    const WaitOutcome wait = waitForEtb(context, false);
    if (wait != WaitOutcome::GotEtb) {
        return endWait(context, wait);
    }
    context.link.writeByte(ACK);
    PathBuffer name;
    partitionFileName(path, partition, name);
    if (!file.create(name.data())) {
        showError(context, "Failed to create file");
        return endDownload(context, 1);
    }
    context.priorities.setThreadTimeCritical();
    PacketReceiver receiver;
    const int received = receiver.receivePartition(context, partition, file);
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
        std::snprintf(text, sizeof text,
                      "Sending Status - Packets lost: %i\nPlease reboot computer and start again",
                      static_cast<int>(state.lostPackets));
        showError(context, text);
        return endDownload(context, 1);
    }
    if (state.partitionCutShort) {
        showError(context,
                  "Transfer incomplete - a partition ended early after a packet with a wrong "
                  "length\n\nThe image set is not complete: switch the box off and download "
                  "again");
        return endDownload(context, 1);
    }
    context.window.setStatusLine("Status: Transfer Complete");
    context.link.close();
    context.window.showMessage("Transfer Complete", "Status", MessageIcon::None,
                               MessageOwner::StatusDialog);
    return 0;
}

}  // namespace

int runDownload(TransferContext& context, const char* path) {
    StdioOutputFile file;
    return runDownload(context, path, file);
}

int runDownload(TransferContext& context, const char* path, OutputFile& file) {
    TransferState& state = context.state;
    state.lostPackets = 0;
    state.packetsLost = false;
    state.partitionCutShort = false;
    context.priorities.raiseProcessToRealtime();
    context.window.setTitle(waitTitle);

    // Refused before the port is opened and before any file is written.
    if (!isImageSetPath(path)) {
        showBadImageSetPath(context.window);
        return 1;
    }
    const std::uint32_t packetLength = context.settings.packetLength();
    if (!packetLengthFits(packetLength)) {
        showPacketLengthTooLarge(context.window, packetLength);
        return 1;
    }

    if (openLink(context) != 0) {
        return 1;
    }
    context.window.setStatusLine("Status: Turn On Box Holding Channel Up");
    // A failure has been shown; the download goes on without the index file.
    writeImageSetIndex(context.window, file, path);

    if (awaitAnnouncement(context) != 0) {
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
        if (downloadPartition(context, path, info.partition, file) != 0) {
            return 1;
        }
    }
    return finish(context);
}

}  // namespace vx20
