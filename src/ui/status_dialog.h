#pragma once
// The three transfer status dialogs: "Receiving Status" (download), "Sending Status"
// (image set upload) and "Sending status" (.urt upload). The transfer runs inside the
// Transfer click, on the GUI thread, and reports through the dialog as its
// TransferWindow; the dialog's own events are handled whenever the transfer pumps.

#include <map>
#include <string>

#include "port/message_pump.h"
#include "transfer/transfer_outcome.h"
#include "transfer/transfer_window.h"
#include "ui/resource_dialog.h"
#include "ui/transfer_services.h"

class QProgressBar;

namespace vx20::ui {

enum class StatusKind {
    Receiving,        // 104
    SendingImageSet,  // 115
    SendingUrt,       // 131
};

class StatusDialog final : public ResourceDialog, public TransferWindow, public MessagePump {
    Q_OBJECT
  public:
    // `mainDialog` owns the port messages and is shown again when this dialog closes;
    // null when there is none to show (a start with a file on the command line).
    StatusDialog(StatusKind kind, TransferServices& services, std::string selectedPath,
                 QWidget* mainDialog);

    bool transferRunning() const { return running_; }
    // The program is ending: hides the dialog for good; the main dialog stays hidden.
    void closeForQuit();
    const std::string& selectedPath() const { return selectedPath_; }
    // How the last transfer of this dialog ended (Failed before any has run).
    const TransferOutcome& lastOutcome() const { return lastOutcome_; }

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

    // MessagePump: one round of the pending events.
    void pumpOneMessage() override;

  signals:
    // The dialog went while its transfer still runs: after Cancel (`cancelled`) the
    // transfer stops at its next poll, after the close box it runs on to its end.
    void hiddenWhileRunning(bool cancelled);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void onTransfer();
    void onCancel();
    // Hides the dialog and shows the main dialog again; the transfer, if one runs, goes on.
    void finish(int result);
    bool anyOptionTicked() const;
    QProgressBar* bar(int barId) const;

    // The range and position a transfer set, kept apart from the widget, which cannot
    // show an empty range and drops positions outside its range.
    struct BarState {
        std::int32_t low = 0;
        std::int32_t high = 100;
        std::int32_t position = 0;
    };
    void applyBar(int barId);

    StatusKind kind_;
    TransferServices& services_;
    std::string selectedPath_;
    QWidget* mainDialog_;
    bool running_ = false;
    std::map<int, BarState> bars_;
    TransferOutcome lastOutcome_;
};

}  // namespace vx20::ui
