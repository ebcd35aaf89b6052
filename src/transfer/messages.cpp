/*
 * Maps the reason a partition stopped to the message that tells it, and shows a message through
 * the window with the table's caption, icon and owner, its body optionally replaced by a filled-in
 * format.
 */
#include "transfer/messages.h"

namespace vx20 {

// None and Cancelled both map to MessageId::None; each other listed failure has its own message.
MessageId messageFor(PartitionFailure failure) {
    switch (failure) {
        case PartitionFailure::None:
        case PartitionFailure::Cancelled:
            return MessageId::None;
        case PartitionFailure::CannotReadPort:
            return MessageId::CannotReadPort;
        case PartitionFailure::HeaderNotReceived:
            return MessageId::HeaderNotReceived;
        case PartitionFailure::HeaderInvalid:
            return MessageId::HeaderInvalid;
        case PartitionFailure::PacketLengthTooLarge:
            return MessageId::PacketLengthTooLarge;
        case PartitionFailure::WriteFailed:
            return MessageId::WriteFailed;
        case PartitionFailure::WrongByteCount:
            return MessageId::WrongByteCount;
        case PartitionFailure::PartitionWrongSize:
            return MessageId::PartitionWrongSize;
        case PartitionFailure::HeaderNotSent:
            return MessageId::HeaderNotSent;
        case PartitionFailure::PacketNotSent:
            return MessageId::PacketNotSent;
    }
    // Any value the switch does not list ends here as None.
    return MessageId::None;
}

void showMessage(TransferWindow& window, MessageId id, const char* text) {
    const MessageText& message = messageText(id);
    // With a null text the table's own text is shown, so a format id shows its format unfilled
    // unless the caller passes its filled-in copy.
    window.showTransferMessage(id, text != nullptr ? text : message.text, message.caption,
                               message.icon, message.owner);
}

}  // namespace vx20
