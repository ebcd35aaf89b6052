#include "transfer/upload.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "format/frame.h"
#include "format/partition.h"
#include "format/urt_layout.h"
#include "image/image_set.h"
#include "image/partition_header.h"
#include "image/path_text.h"
#include "image/upload_file.h"
#include "protocol/packet_sender.h"
#include "protocol/timeouts.h"
#include "transfer/open_link.h"
#include "transfer/partition_bar.h"
#include "transfer/transfer_ending.h"

namespace vx20 {

namespace {

constexpr Rgb urtBarColour{20, 20, 180};            // the single bar of a .urt upload
constexpr std::size_t lostMessageBufferSize = 128;  // the lost-packets error with its count
constexpr std::size_t refusalBufferSize = pathBufferSize + 96;  // a message naming a path

class Upload {
  public:
    Upload(TransferContext& context, const char* path, UploadFile& file)
        : context_(context),
          path_(path != nullptr ? path : ""),
          urt_(context.state.urtMode != 0),
          file_(file) {}

    TransferOutcome run();

  private:
    bool cancelled() const { return context_.state.cancelRequested.load() != 0; }
    int showError(MessageId message);
    int refuseFile(const HeaderReading& reading, const char* fileName);
    int endWith(int result);  // closes the file and the port
    bool pathFits();
    enum class EtbReply { Ack, Other, Silent, Ended };
    EtbReply etbPass();
    enum class OnSilence { GiveUpOnSecond, KeepCalling };
    int etbUntilAck(OnSilence onSilence);
    void prepareBars();
    int sendFile(const char* fileName, Partition partition, int bar, PartitionRecord& record);
    int sendImageSet();
    int writeFinalEnq();
    int finish();
    int upload();  // every step; 0 when the upload completed, 1 when it stopped

    TransferContext& context_;
    const char* path_;
    bool urt_;
    UploadFile& file_;
    TransferOutcome outcome_;
    bool partitionSent_ = false;
    int emptyReads_ = 0;  // reads without a byte while calling the box; never reset
};

int Upload::showError(MessageId message) {
    return showFailure(context_.window, outcome_, message);
}

// A file the upload cannot send: the message names it, and what was wrong.
int Upload::refuseFile(const HeaderReading& reading, const char* fileName) {
    const MessageId message = reading.problem == HeaderProblem::FileTooShort
                                  ? MessageId::FileTooShort
                                  : MessageId::HeaderLengthWrong;
    char text[refusalBufferSize];
    std::snprintf(text, sizeof text, messageText(message).text, reading.value, fileName);
    return showFailure(context_.window, outcome_, message, text);
}

int Upload::endWith(int result) {
    file_.close();
    context_.link.close();
    return result;
}

// Every copy of the path lives in a path buffer (259 characters), and an image set names
// its partition files by the path's last three characters.
bool Upload::pathFits() {
    const std::size_t length = std::strlen(path_);
    if (length >= pathBufferSize || characterCount(path_, length) > longestPathCharacters) {
        showError(MessageId::PathTooLong);
        return false;
    }
    if (!urt_ && !isImageSetPath(path_)) {
        showError(MessageId::PathTooShort);
        return false;
    }
    return true;
}

// One pass of calling the box: ETB out, one byte in. Ends the upload (Ended) on a cancel,
// also one that came during the read, and on a failed read.
Upload::EtbReply Upload::etbPass() {
    if (cancelled()) {
        endWith(1);
        return EtbReply::Ended;
    }
    context_.pump.pumpOneMessage();
    context_.link.writeByte(ETB);
    std::uint8_t byte = 0;
    const ReadResult result = context_.link.readByte(byte);
    if (cancelled()) {
        endWith(1);
        return EtbReply::Ended;
    }
    if (result.failed) {
        showError(MessageId::CannotReadPort);
        endWith(1);
        return EtbReply::Ended;
    }
    if (result.count == 0) {
        return EtbReply::Silent;
    }
    return byte == ACK ? EtbReply::Ack : EtbReply::Other;
}

// ETB until the box answers ACK. Calling the box gives up at the second silent read (never
// reset); the handshake before each partition but the first waits for as long as it takes.
int Upload::etbUntilAck(OnSilence onSilence) {
    for (;;) {
        switch (etbPass()) {
            case EtbReply::Ended:
                return 1;
            case EtbReply::Ack:
                return 0;
            case EtbReply::Silent:
                if (onSilence == OnSilence::GiveUpOnSecond) {
                    if (emptyReads_ == 1) {
                        outcome_.ending = TransferEnding::BoxSilent;
                        return endWith(1);
                    }
                    emptyReads_ = 1;
                }
                break;
            case EtbReply::Other:
                break;
        }
    }
}

void Upload::prepareBars() {
    TransferWindow& window = context_.window;
    if (urt_) {
        window.setBarColour(ControlId::UrtBar, urtBarColour);
        window.setInfoLine(StatusText::urtProgress);
        window.showControl(ControlId::UrtBar, true);
        return;
    }
    for (const auto& info : partitionTable) {
        window.setBarColour(info.barId, info.barColour);
    }
    window.writePartitionLabels();
    for (const auto& info : partitionTable) {
        window.showControl(info.labelId, true);
    }
    for (const auto& info : partitionTable) {
        window.showControl(info.barId, true);
    }
}

// Opens one file, reads its header and lets the packet sender send it.
int Upload::sendFile(const char* fileName, Partition partition, int bar, PartitionRecord& record) {
    record.ending = PartitionEnding::Failed;  // until the sender says otherwise
    if (!file_.open(fileName)) {
        showError(MessageId::FileNotOpened);
        return endWith(1);
    }
    const HeaderReading reading = readPartitionHeader(file_, urt_, partition);
    if (reading.problem != HeaderProblem::None) {
        refuseFile(reading, fileName);
        return endWith(1);
    }
    const PartitionHeader& header = reading.header;
    context_.window.setBarRange(bar, 0, header.count);
    PacketLine line = context_.packetLine();
    PartitionBar progress(context_.window, bar, StatusText::sendingLostTitle);
    PacketSender sender(line, file_);
    const PartitionResult result =
        sender.sendPartition(header.count, header.length, urt_ ? urtHeaderAt : 0, progress);
    record.take(result);
    if (result.stopped()) {
        // Told while the file and the port are still open; a cancel is not told.
        if (const MessageId message = messageFor(result.failure); message != MessageId::None) {
            showError(message);
        }
        return endWith(1);
    }
    file_.close();
    return 0;
}

int Upload::sendImageSet() {
    PathBuffer name{};
    for (const auto& info : partitionTable) {
        if (!context_.window.isOptionTicked(info.optionId)) {
            continue;
        }
        context_.window.setStatusLine(info.sendingStatus);
        // The box's answer to the call stands for the first partition's handshake.
        if (partitionSent_) {
            if (etbUntilAck(OnSilence::KeepCalling) != 0) {
                return 1;
            }
        }
        partitionSent_ = true;
        partitionFileName(path_, info.partition, name);
        if (sendFile(name.data(), info.partition, info.barId, outcome_.partition(info.partition)) !=
            0) {
            return 1;
        }
    }
    return 0;
}

// One ENQ ends the exchange. A write that reports nothing (it timed out, or the line
// failed) is tried again after one read of the line: that read is the pause between tries,
// and on a line that has failed (the device gone, the cable pulled) it fails too and ends
// the upload with the port error, where writes that fail at once would spin for ever.
int Upload::writeFinalEnq() {
    for (;;) {
        if (cancelled()) {
            return endWith(1);
        }
        context_.pump.pumpOneMessage();
        if (context_.link.writeByte(ENQ) == 1) {
            return 0;
        }
        std::uint8_t dropped = 0;  // the box has nothing left to say; whatever comes is dropped
        const ReadResult result = context_.link.readByte(dropped);
        if (cancelled()) {
            return endWith(1);
        }
        if (result.failed) {
            showError(MessageId::CannotReadPort);
            return endWith(1);
        }
    }
}

int Upload::finish() {
    if (writeFinalEnq() != 0) {
        return 1;
    }
    context_.window.setStatusLine(StatusText::transferComplete);
    // The flag, not the 16-bit count: a count that wrapped to 0 is still a failure.
    if (!urt_ && context_.state.lost.any) {
        char text[lostMessageBufferSize];
        std::snprintf(text, sizeof text, messageText(MessageId::PacketsLost).text,
                      static_cast<int>(context_.state.lost.count));
        showFailure(context_.window, outcome_, MessageId::PacketsLost, text);
        return endWith(1);
    }
    context_.link.close();
    if (context_.state.commandLineFile.empty()) {
        const bool boot = urt_ || context_.window.isOptionTicked(
                                      partitionInfo(Partition::ApplicationSoftware).optionId);
        showMessage(context_.window,
                    boot ? MessageId::UploadCompleteBoot : MessageId::UploadCompletePowerCycle);
    }
    return 0;
}

TransferOutcome Upload::run() {
    beginTransfer(context_.state);
    const int result = upload();
    return endTransfer(context_.state, result == 0, outcome_);
}

int Upload::upload() {
    if (!pathFits()) {
        return 1;
    }
    if (!urt_) {
        // The send options are hidden while the upload runs, so the ticks stay as read here.
        for (const auto& info : partitionTable) {
            outcome_.partition(info.partition).selected =
                context_.window.isOptionTicked(info.optionId);
        }
        context_.window.setTitle(StatusText::sendingTitle);
        collapseSendOptions(context_.window);
    }
    if (openLink(context_, outcome_) != 0) {
        return 1;
    }
    context_.window.setStatusLine(StatusText::turnOnBoxForUpload);
    context_.link.setTimeouts(UploadTimeouts::callingBox.readMs,
                              UploadTimeouts::callingBox.writeMs);
    if (etbUntilAck(OnSilence::GiveUpOnSecond) != 0) {
        return 1;
    }
    context_.link.setTimeouts(afterAckReadMs(context_.settings.SPEED), 0);
    prepareBars();
    if (urt_) {
        context_.window.setStatusLine(StatusText::sendingUrt);
        // The partition only matters for an image set's count byte; a .urt file has T.
        outcome_.urtFile.selected = true;
        if (sendFile(path_, Partition::FlashDatabase, ControlId::UrtBar, outcome_.urtFile) != 0) {
            return 1;
        }
    } else if (sendImageSet() != 0) {
        return 1;
    }
    return finish();
}

}  // namespace

TransferOutcome runUpload(TransferContext& context, const char* path, UploadFile& file) {
    Upload upload(context, path, file);
    return upload.run();
}

}  // namespace vx20
