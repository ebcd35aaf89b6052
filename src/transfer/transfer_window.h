#pragma once
// The operations through which a running transfer reports to the user and reads the
// user's choices. Implemented by the status dialogs, the terminal and the tests.

#include <cstdint>

#include "format/partition.h"

namespace vx20 {

// Control ids the transfers address (the partition rows are in the partition table).
namespace ControlId {
inline constexpr int StatusLine = 1003;        // the line that tells the transfer's stage
inline constexpr int InfoLine = 1006;          // the information line under it
inline constexpr int UrtBar = 1026;            // the one bar of a .urt upload
inline constexpr int SendOptionsGroup = 1021;  // the frame around the partition tick boxes
}  // namespace ControlId

enum class MessageId : std::uint8_t;  // transfer/messages.h

enum class MessageIcon { None, Error, Warning };

// Who owns a message box: the status dialog (almost every message), the main window
// (the three port-opening messages) or nobody ("Fatal Error").
enum class MessageOwner { StatusDialog, MainWindow, None };

class TransferWindow {
  public:
    virtual ~TransferWindow() = default;

    virtual void setStatusLine(const char* text) = 0;  // the status line, repainted at once
    virtual void setInfoLine(const char* text) = 0;    // the information line under it
    virtual void setTitle(const char* text) = 0;
    // The title set after every packet, naming the `lost` count it shows. A window that
    // wants the count itself reads it here instead of from the text.
    virtual void setLostPacketsTitle(const char* text, std::uint16_t /*lost*/) { setTitle(text); }
    virtual void repaint() = 0;
    // Writes the five partition names next to their bars, in transfer order, then repaints.
    virtual void writePartitionLabels() = 0;
    virtual void showControl(int id, bool show) = 0;
    virtual void resizeControl(int id, int width, int height) = 0;
    virtual void setBarColour(int barId, Rgb colour) = 0;
    virtual void setBarRange(int barId, std::int32_t low, std::int32_t high) = 0;
    virtual void setBarPosition(int barId, std::int32_t position) = 0;
    virtual void stepBar(int barId, std::int32_t delta) = 0;
    virtual bool isOptionTicked(int checkBoxId) = 0;
    // Modal: returns when the user has dismissed the message.
    virtual void showMessage(const char* text, const char* caption, MessageIcon icon,
                             MessageOwner owner) = 0;
    // How a transfer shows its messages: `id` names the message, for a window that adds to
    // some of them (the command line puts the port and the system's reason below a failure
    // of the port); the others show it as showMessage does.
    virtual void showTransferMessage(MessageId /*id*/, const char* text, const char* caption,
                                     MessageIcon icon, MessageOwner owner) {
        showMessage(text, caption, icon, owner);
    }
    // The pause between two frames of the send-options animation.
    virtual void pauseForAnimation(int milliseconds) = 0;
};

}  // namespace vx20
