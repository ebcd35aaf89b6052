#pragma once
// The three transfer status dialogs as native dialogs. The transfer runs inside the
// Transfer click, on the GUI thread, and reports through the dialog as its TransferWindow;
// the dialog's own messages are dispatched one at a time whenever the transfer pumps.

#include <windows.h>

#include <string>

#include "port/message_pump.h"
#include "port/priorities.h"
#include "port/serial_link.h"
#include "settings/settings.h"
#include "transfer/transfer_state.h"
#include "transfer/transfer_window.h"

namespace vx20::winui {

enum class StatusKind {
    Receiving,        // "Receiving Status"
    SendingImageSet,  // "Sending Status"
    SendingUrt,       // "Sending status"
};

struct TransferServices {
    SerialLink& link;
    Priorities& priorities;
    Settings& settings;
    TransferState& state;
    // Lets the link call the pump while it waits (null detaches it again).
    void (*attachIdlePump)(MessagePump* pump);
};

class StatusDialog final : public TransferWindow, public MessagePump {
  public:
    StatusDialog(StatusKind kind, TransferServices& services, std::string selectedPath,
                 HWND mainDialog);
    // Runs the dialog modally; returns when it has been destroyed.
    INT_PTR run();

    // TransferWindow
    void setStatusLine(const char* text) override;
    void setInfoLine(const char* text) override;
    void setTitle(const char* text) override;
    void repaint() override;
    void writePartitionLabels() override;
    void showControl(int id, bool show) override;
    void resizeControl(int id, int width, int height) override;
    void setBarColour(int barId, Rgb colour) override;
    void setBarRange(int barId, std::int32_t low, std::int32_t high) override;
    void setBarPosition(int barId, std::int32_t position) override;
    void stepBar(int barId, std::int32_t delta) override;
    bool isOptionTicked(int checkBoxId) override;
    void showMessage(const char* text, const char* caption, MessageIcon icon,
                     MessageOwner owner) override;
    void pauseForAnimation(int milliseconds) override;

    // MessagePump: dispatches at most one pending message, never waits.
    void pumpOneMessage() override;

  private:
    static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void initialise();
    void onTransfer();
    void finish(INT_PTR result);

    StatusKind kind_;
    TransferServices& services_;
    std::string selectedPath_;
    HWND mainDialog_;
    HWND dialog_ = nullptr;
};

}  // namespace vx20::winui
