#include "transfer/open_link.h"

namespace vx20 {

int openLink(TransferContext& context) {
    const char* text = nullptr;
    const char* caption = "Error";
    switch (context.link.open(context.settings.Port, context.settings.BAUD_RATE)) {
        case OpenStatus::Ok:
            return 0;
        case OpenStatus::CannotOpen:
            text = "Failed to create a handle to COM port";
            caption = "Handle Error";
            break;
        case OpenStatus::CannotGetState:
            text = "Error while receiving COM port state";
            break;
        case OpenStatus::CannotSetState:
            text = "Error while setting COM port state";
            break;
    }
    context.window.showMessage(text, caption, MessageIcon::Error, MessageOwner::MainWindow);
    return 1;
}

}  // namespace vx20
