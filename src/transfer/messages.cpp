#include "transfer/messages.h"

#include "transfer/transfer_context.h"

namespace vx20 {

void showMessage(TransferWindow& window, MessageId id, const char* text) {
    const MessageText& message = messageText(id);
    window.showMessage(text != nullptr ? text : message.text, message.caption, message.icon,
                       message.owner);
}

void showFailure(TransferContext& context, MessageId id, const char* text) {
    context.state.failureShown = id;
    showMessage(context.window, id, text);
}

}  // namespace vx20
