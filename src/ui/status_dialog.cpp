/*
 * Runs one transfer from a modal status dialog and shows its progress. A click on Transfer builds
 * a TransferContext that names this dialog both as the window the transfer reports to and as its
 * pump. It then attaches the pump to the link and runs the transfer to its end on the GUI thread.
 * Cancel and the close box only hide the dialog, so events keep arriving through pumpOneMessage
 * and pauseForAnimation while the transfer goes on. Progress bars keep their range and position in
 * bars_ and copy them to the widget on each change.
 */
#include "ui/status_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "dialogs/dialog_tables.h"
#include "platform/platform.h"
#include "transfer/run_transfer.h"
#include "transfer/transfer_context.h"
#include "ui/progress_style.h"

namespace vx20::ui {
namespace {

// The layout of the status dialog for this kind of transfer.
const DialogTable& tableForKind(StatusKind kind) {
    switch (kind) {
        case StatusKind::Receiving:
            return receivingDialogTable;
        case StatusKind::SendingImageSet:
            return sendingSetTable;
        case StatusKind::SendingUrt:
            return sendingUrtTable;
    }
    // Reached only for a value outside the three kinds, and it falls back to the download layout.
    return receivingDialogTable;
}

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

StatusDialog::StatusDialog(StatusKind kind, TransferServices& services, std::string selectedPath,
                           QWidget* mainDialog)
    : ResourceDialog(tableForKind(kind)),
      kind_(kind),
      services_(services),
      selectedPath_(std::move(selectedPath)),
      mainDialog_(mainDialog) {
    // Without this, a cancel left set by an earlier dialog or by a quit would stop this transfer
    // at its first poll.
    services_.state.cancelRequested = 0;
    if (kind_ == StatusKind::SendingUrt) {
        setInfoLine("Press Transfer to start uploading");
    } else {
        setStatusLine("Status: Idle");
    }
    // Every partition of an image-set upload starts ticked.
    if (kind_ == StatusKind::SendingImageSet) {
        for (const PartitionInfo& info : partitionTable) {
            controlAs<QCheckBox>(info.optionId)->setChecked(true);
        }
    }
    auto* transfer = controlAs<QPushButton>(dialogId::transferButton);
    auto* cancel = controlAs<QPushButton>(dialogId::cancelButton);
    // Transfer holds the focus at first, so pressing Enter starts the transfer.
    transfer->setFocus();
    connect(transfer, &QPushButton::clicked, this, &StatusDialog::onTransfer);
    connect(cancel, &QPushButton::clicked, this, &StatusDialog::onCancel);
}

void StatusDialog::onTransfer() {
    // The transfer pumps events while it runs, so a second activation could reach this slot while
    // the first is still inside runTransfer.
    if (running_) {
        return;
    }
    // An upload with every box unticked is refused before the button is disabled, so the user can
    // tick a box and press again.
    if (kind_ == StatusKind::SendingImageSet && !anyOptionTicked()) {
        showMessage("Nothing to do!", "Upload", MessageIcon::Warning, MessageOwner::StatusDialog);
        return;
    }
    // The focus leaves the buttons first: it would pass on to Cancel, and a second press
    // of Enter would then cancel the transfer that the first one started.
    clientArea()->setFocus();
    controlAs<QPushButton>(dialogId::transferButton)->setEnabled(false);
    running_ = true;
    TransferContext context{services_.link,     *this,          *this, services_.priorities,
                            services_.settings, services_.state};
    // The platform's files: they allocate nothing per partition file, as the C library would.
    const platform::TransferFileSet files;
    if (services_.attachIdlePump) {
        services_.attachIdlePump(this);
    }
    // Every ending the user needs to know of has been shown by the transfer itself; the
    // outcome is kept for whoever asks afterwards.
    const TransferKind transfer =
        kind_ == StatusKind::Receiving ? TransferKind::Download : TransferKind::Upload;
    lastOutcome_ = runTransfer(transfer, context, selectedPath_.c_str(), files.files());
    if (services_.attachIdlePump) {
        services_.attachIdlePump(nullptr);
    }
    // running_ is cleared first so that finish treats the dialog as idle. finish(1) then ends the
    // dialog with result 1. If Cancel already hid the dialog, this calls done once more.
    running_ = false;
    finish(1);
}

void StatusDialog::onCancel() {
    // The flag is set before the dialog hides, so the transfer sees the cancel at its next poll.
    // When no transfer runs, finish simply ends exec.
    services_.state.cancelRequested = 1;
    finish(0);
    if (running_) {
        emit hiddenWhileRunning(true);
    }
}

void StatusDialog::closeEvent(QCloseEvent* event) {
    // The close box hides the dialog; a running transfer goes on to its end.
    finish(0);
    event->accept();
    if (running_) {
        emit hiddenWhileRunning(false);
    }
}

void StatusDialog::closeForQuit() {
    // With mainDialog_ null, neither this call nor the finish at the end of a running transfer
    // shows the main dialog again. Messages owned by the main window also get no parent.
    mainDialog_ = nullptr;
    done(0);
}

void StatusDialog::finish(int result) {
    done(result);
    if (mainDialog_ != nullptr) {
        mainDialog_->showNormal();
    }
}

bool StatusDialog::anyOptionTicked() const {
    return std::any_of(partitionTable.begin(), partitionTable.end(), [this](const auto& info) {
        return controlAs<QCheckBox>(info.optionId)->isChecked();
    });
}

void StatusDialog::setStatusLine(const char* text) {
    auto* line = controlAs<QLineEdit>(ControlId::StatusLine);
    line->setText(QString::fromUtf8(text));
    // The line is painted at once because the transfer keeps the GUI thread between pumps, so a
    // queued paint would appear late.
    line->repaint();
}

void StatusDialog::setInfoLine(const char* text) {
    // A layout that has no info line writes nothing.
    if (auto* line = controlAs<QLineEdit>(ControlId::InfoLine)) {
        line->setText(QString::fromUtf8(text));
    }
}

void StatusDialog::setTitle(const char* text) {
    setWindowTitle(QString::fromUtf8(text));
}

void StatusDialog::repaint() {
    QWidget::repaint();
}

void StatusDialog::writePartitionLabels() {
    for (const PartitionInfo& info : partitionTable) {
        if (auto* label = controlAs<QLineEdit>(info.labelId)) {
            label->setText(QString::fromUtf8(info.labelText));
        }
    }
    repaint();
}

void StatusDialog::showControl(int id, bool show) {
    // An id this layout lacks is ignored. A control that is being shown is painted at once, for
    // the same reason as the status line.
    if (QWidget* widget = control(id)) {
        widget->setVisible(show);
        if (show) {
            widget->repaint();
        }
    }
}

void StatusDialog::resizeControl(int id, int width, int height) {
    if (QWidget* widget = control(id)) {
        widget->resize(width, height);
    }
}

QProgressBar* StatusDialog::bar(int barId) const {
    return controlAs<QProgressBar>(barId);
}

void StatusDialog::setBarColour(int barId, Rgb colour) {
    if (QProgressBar* widget = bar(barId)) {
        widget->setStyleSheet(progressStyleSheet(colour));
    }
}

void StatusDialog::setBarRange(int barId, std::int32_t low, std::int32_t high) {
    // operator[] creates the entry on first use, so an untouched bar starts with range 0 to 100
    // and position 0.
    BarState& state = bars_[barId];
    state.low = low;
    state.high = high;
    applyBar(barId);
}

void StatusDialog::setBarPosition(int barId, std::int32_t position) {
    bars_[barId].position = position;
    applyBar(barId);
}

void StatusDialog::stepBar(int barId, std::int32_t delta) {
    bars_[barId].position += delta;
    applyBar(barId);
}

void StatusDialog::applyBar(int barId) {
    QProgressBar* widget = bar(barId);
    if (widget == nullptr) {
        return;
    }
    // Like a native bar: the position stays within the range, and an empty range shows
    // an empty bar (the widget would show a busy animation).
    BarState& state = bars_[barId];
    // For example, with low 0, high 0 and position 5, the position is clamped to 0 and shownHigh
    // becomes 1. The widget then gets range 0..1 with value 0, which is an empty bar. With range
    // 0..200 and position 250, the bar shows 200.
    state.position = std::clamp(state.position, std::min(state.low, state.high),
                                std::max(state.low, state.high));
    const std::int32_t shownHigh = state.high > state.low ? state.high : state.low + 1;
    widget->setRange(state.low, shownHigh);
    widget->setValue(state.position);
}

bool StatusDialog::isOptionTicked(int checkBoxId) {
    const auto* box = controlAs<QCheckBox>(checkBoxId);
    // A box that is missing from the layout, or only partly checked, counts as not ticked.
    return box != nullptr && box->checkState() == Qt::Checked;
}

void StatusDialog::showMessage(const char* text, const char* caption, MessageIcon icon,
                               MessageOwner owner) {
    QWidget* parent = nullptr;
    // Any other owner gives the box no parent. A MainWindow owner also gets no parent once
    // mainDialog_ is null.
    if (owner == MessageOwner::StatusDialog) {
        parent = this;
    } else if (owner == MessageOwner::MainWindow) {
        parent = mainDialog_;
    }
    QMessageBox box(boxIcon(icon), QString::fromUtf8(caption), QString::fromUtf8(text),
                    QMessageBox::Ok, parent);
    box.exec();
}

void StatusDialog::pauseForAnimation(int milliseconds) {
    // The local loop keeps handling events, Cancel included, for the whole pause. The timer quits
    // the loop when the time is up.
    QEventLoop wait;
    QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
    wait.exec();
}

void StatusDialog::pumpOneMessage() {
    // Handles all events pending at the call, not just one.
    QCoreApplication::processEvents();
}

}  // namespace vx20::ui
