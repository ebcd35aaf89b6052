#pragma once
// Every text a transfer shows, in one place: the messages (caption, body, icon and owner)
// by id, and the status lines and titles. Front ends and the transfer outcome name a
// message by its id, never by comparing texts.

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/partition_result.h"
#include "transfer/transfer_window.h"

namespace vx20 {

// `None` is no message. The ids marked "format" have a printf format as their text; the
// caller fills it in and shows the result.
enum class MessageId : std::uint8_t {
    None,
    // Opening the port (owned by the main window).
    PortCannotOpen,
    PortCannotGetState,
    PortCannotSetState,
    // Either direction.
    CannotReadPort,
    PacketsLost,  // format: the 16-bit lost count
    // Download.
    BadImageSetPath,
    PacketLengthTooLarge,  // format: PacketLength, then the largest that fits
    IndexFileNotCreated,
    PartitionFileNotCreated,
    WriteFailed,
    WrongByteCount,
    HeaderNotReceived,
    HeaderInvalid,
    HeaderReadFailed,
    PartitionWrongSize,
    PacketLengthWrong,
    TransferIncomplete,
    DownloadComplete,
    // Upload.
    PathTooLong,
    PathTooShort,
    FileNotOpened,
    FileTooShort,       // format: bytes in the file, then its path
    HeaderLengthWrong,  // format: the header's length field, then the file's path
    HeaderNotSent,
    PacketNotSent,
    UploadCompleteBoot,
    UploadCompletePowerCycle,
};

struct MessageText {
    MessageId id;
    const char* caption;
    const char* text;
    MessageIcon icon;
    MessageOwner owner;
};

namespace message_detail {
inline constexpr const char* errorCaption = "Error";
inline constexpr const char* statusCaption = "Status";
constexpr MessageText error(MessageId id, const char* text) {
    return {id, errorCaption, text, MessageIcon::Error, MessageOwner::StatusDialog};
}
constexpr MessageText portError(MessageId id, const char* caption, const char* text) {
    return {id, caption, text, MessageIcon::Error, MessageOwner::MainWindow};
}
constexpr MessageText status(MessageId id, const char* text) {
    return {id, statusCaption, text, MessageIcon::None, MessageOwner::StatusDialog};
}
}  // namespace message_detail

// In the order of MessageId.
inline constexpr std::array messageTable{
    MessageText{MessageId::None, "", "", MessageIcon::None, MessageOwner::None},
    message_detail::portError(MessageId::PortCannotOpen, "Handle Error",
                              "Failed to create a handle to COM port"),
    message_detail::portError(MessageId::PortCannotGetState, message_detail::errorCaption,
                              "Error while receiving COM port state"),
    message_detail::portError(MessageId::PortCannotSetState, message_detail::errorCaption,
                              "Error while setting COM port state"),
    // A read of the port itself failed (device gone, hang-up): never taken for a silent line.
    message_detail::error(MessageId::CannotReadPort,
                          "Error - Cannot read port\n\nRestart program and try again"),
    message_detail::error(
        MessageId::PacketsLost,
        "Sending Status - Packets lost: %i\nPlease reboot computer and start again"),
    message_detail::error(MessageId::BadImageSetPath,
                          "Invalid file name: the path of an image set must be 3 to 259 "
                          "characters long.\n\nChoose another file name and try again"),
    message_detail::error(MessageId::PacketLengthTooLarge,
                          "PacketLength %u in config.ini is too large: a data packet of "
                          "PacketLength + 21 bytes must fit the 3000-byte buffer, so the "
                          "largest is %u.\n\nCorrect PacketLength and try again"),
    message_detail::error(MessageId::IndexFileNotCreated, "Unable to create a file"),
    message_detail::error(MessageId::PartitionFileNotCreated, "Failed to create file"),
    message_detail::error(MessageId::WriteFailed, "Failed to write to the file "),
    message_detail::error(MessageId::WrongByteCount, "Wrong number of bytes written"),
    message_detail::error(MessageId::HeaderNotReceived, "Header packet NOT received!"),
    message_detail::error(MessageId::HeaderInvalid, "Header Packet Invalid"),
    message_detail::error(MessageId::HeaderReadFailed, "Failed to read header packet"),
    message_detail::error(MessageId::PartitionWrongSize,
                          "Error - Partition is wrong size\n\nRestart Windows and try again"),
    message_detail::error(MessageId::PacketLengthWrong, "Packet length wrong"),
    message_detail::error(MessageId::TransferIncomplete,
                          "Transfer incomplete - a partition ended early after a packet with a "
                          "wrong length\n\nThe image set is not complete: switch the box off "
                          "and download again"),
    message_detail::status(MessageId::DownloadComplete, "Transfer Complete"),
    message_detail::error(MessageId::PathTooLong,
                          "The file path is too long (259 characters at most); nothing was "
                          "sent."),
    message_detail::error(MessageId::PathTooShort,
                          "The file path is too short to name the partition files; nothing "
                          "was sent."),
    message_detail::error(MessageId::FileNotOpened, "Could not open file"),
    message_detail::error(MessageId::FileTooShort,
                          "File too short (%u bytes) to hold a header packet:\n%s"),
    message_detail::error(MessageId::HeaderLengthWrong,
                          "Header packet length %u is wrong; nothing was sent of:\n%s"),
    message_detail::error(MessageId::HeaderNotSent, "Header packet NOT sent!"),
    message_detail::error(MessageId::PacketNotSent, "Packet NOT sent!"),
    message_detail::status(MessageId::UploadCompleteBoot,
                           "Transfer Complete - Do not switch off box until 'BOOT' is "
                           "displayed"),
    message_detail::status(MessageId::UploadCompletePowerCycle,
                           "Transfer Complete - Please switch box power OFF and then ON"),
};

constexpr bool messageTableInIdOrder() {
    for (std::size_t i = 0; i < messageTable.size(); ++i) {
        if (static_cast<std::size_t>(messageTable[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(messageTableInIdOrder(), "messageTable must list the messages in MessageId order");

constexpr const MessageText& messageText(MessageId id) {
    return messageTable[static_cast<std::size_t>(id)];
}

// Status lines, info lines and titles a transfer sets.
namespace StatusText {
inline constexpr const char* receivingTitle = "Receiving Status - Wait To Return To Main Screen";
inline constexpr const char* sendingTitle = "Sending Status - Wait To Return To Main Screen";
inline constexpr const char* receivingLostTitle = "Receiving Status - Packets lost: %i";  // format
inline constexpr const char* sendingLostTitle = "Sending Status - Packets lost: %i";      // format
inline constexpr const char* turnOnBoxForDownload = "Status: Turn On Box Holding Channel Up";
inline constexpr const char* turnOnBoxForUpload = "Status: Turn On Box Holding Channel Down";
inline constexpr const char* sendingUrt = "Status: Sending URT file";
inline constexpr const char* urtProgress = "Uploading progress";
inline constexpr const char* transferComplete = "Status: Transfer Complete";
}  // namespace StatusText

// The message that tells why a partition stopped; None for a cancel, which is not told.
MessageId messageFor(PartitionFailure failure);

// Shows the message `id` with its caption, icon and owner; `text`, when given, replaces
// the table's text (a filled-in format).
void showMessage(TransferWindow& window, MessageId id, const char* text = nullptr);

}  // namespace vx20
