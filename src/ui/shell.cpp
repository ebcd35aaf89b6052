/*
 * Turns the main dialog's commands into the program's actions and carries the program from its
 * start to its end. Shell owns the settings and the transfer state, and passes both to every
 * status dialog through services_, together with the link. The status dialog that is open is kept
 * in statusDialog_ so that a quit can close it. Commands other than Exit and Help run through
 * withCommandsDisabled, which keeps the main dialog's commands off until the modal dialog each one
 * opens has returned from exec.
 */
#include "ui/shell.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStatusBar>

#include "dialogs/dialog_tables.h"
#include "dialogs/settings_texts.h"
#include "platform/platform.h"
#include "ui/about_dialog.h"
#include "ui/setup_dialog.h"

namespace vx20::ui {
namespace {

// Shown in the main dialog while a transfer whose dialog has gone still runs.
constexpr const char* stoppingText = "Stopping the transfer...";         // after a cancel
constexpr const char* runningText = "The transfer is still running...";  // when not cancelled

}  // namespace

Shell::Shell(SerialLink& link, Priorities& priorities, SettingsPlaces places,
             std::function<void(MessagePump*)> attachIdlePump)
    : services_{link, priorities, settings_, state_, std::move(attachIdlePump)},
      places_(std::move(places)),
      mainDialog_(std::make_unique<MainDialog>()) {
    connect(mainDialog_.get(), &MainDialog::command, this, &Shell::runCommand);
    // PacketLength is read again at every partition; this reader needs no allocation.
    settings_.wholeFileReader = platform::readWholeFile;
}

Shell::~Shell() = default;

std::optional<int> Shell::start(const QStringList& arguments) {
    // An empty text means the settings loaded. Any other text is shown, and the program ends with
    // exit code 1 before the main dialog is ever shown.
    const std::string failure = startFailureText(settings_.loadForDesktop(places_));
    if (!failure.empty()) {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(settingsErrorCaption),
                        QString::fromUtf8(failure), QMessageBox::Ok, mainDialog_.get());
        box.exec();
        exitCode_ = 1;
        return exitCode_;
    }
    // Only the first argument after the program name counts, and an empty one counts as none. The
    // command-line upload calls chooseUploadFile directly, so it skips the overwrite warning. The
    // code returned is exitCode_ as the upload leaves it: 0 unless requestQuit set another.
    if (arguments.size() > 1 && !arguments.at(1).isEmpty()) {
        // The upload of that file opens at once; the program ends when its dialog closes.
        state_.commandLineFile = arguments.at(1).toStdString();
        chooseUploadFile();
        return exitCode_;
    }
    mainDialog_->show();
    return std::nullopt;
}

void Shell::runCommand(int id) {
    switch (id) {
        // Exit is not wrapped in withCommandsDisabled, so it still runs after a quit has been
        // requested. Help is not wrapped either. Ids not listed fall to default and do nothing.
        case dialogId::exitButton:
        case commandId::fileExit:
            requestQuit(0);
            break;
        case dialogId::uploadButton:
        case commandId::filePcToBox:
            withCommandsDisabled([this] { uploadCommand(); });
            break;
        case dialogId::downloadButton:
        case commandId::fileBoxToPc:
            withCommandsDisabled([this] { chooseDownloadFile(); });
            break;
        case commandId::optionsSetup:
            withCommandsDisabled([this] { showSetup(); });
            break;
        case commandId::helpAbout:
            withCommandsDisabled([this] { showAbout(); });
            break;
        case commandId::helpContents:
            openHelp();
            break;
        default:
            break;
    }
}

void Shell::withCommandsDisabled(const std::function<void()>& body) {
    // Once a quit has been requested, no new command starts. The commands are enabled again only
    // after body and any modal dialog it runs have returned.
    if (quitRequested_) {
        return;
    }
    mainDialog_->setCommandsEnabled(false);
    body();
    mainDialog_->setCommandsEnabled(true);
}

void Shell::requestQuit(int exitCode) {
    quitRequested_ = true;
    exitCode_ = exitCode;
    // A running transfer stops at its next poll, without a message, and frees the port.
    state_.cancelRequested = 1;
    // statusDialog_ is a QPointer, so it reads null both outside runStatusDialog and after the
    // dialog has been destroyed.
    if (statusDialog_ != nullptr) {
        statusDialog_->closeForQuit();
    }
    mainDialog_->hide();
    QCoreApplication::exit(exitCode);
}

void Shell::uploadCommand() {
    if (uploadWarningPending_) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Upload Warning"),
                        QStringLiteral("Warning !!\nThis will overwrite the data in the "
                                       "Receiver.\n\nProceed?"),
                        QMessageBox::Yes | QMessageBox::No, mainDialog_.get());
        // A No, or a closed box, leaves the warning pending, so it is asked again at the next
        // upload. After one Yes it is not asked again while the program runs.
        if (box.exec() != QMessageBox::Yes) {
            return;
        }
        uploadWarningPending_ = false;
    }
    chooseUploadFile();
}

void Shell::showSetup() {
    SetupDialog dialog(settings_);
    dialog.exec();
    // showNormal restores a minimised main dialog. This is skipped once requestQuit has hidden the
    // dialog for good.
    if (!quitRequested_) {
        mainDialog_->showNormal();
    }
}

void Shell::showAbout() {
    AboutDialog dialog(settings_.settingsPath);
    dialog.exec();
    if (!quitRequested_) {
        mainDialog_->showNormal();
    }
}

void Shell::openHelp() {
    openUserGuide(help_, mainDialog_.get());
}

void Shell::runStatusDialog(StatusKind kind, const std::string& path) {
    const bool commandLineRun = !state_.commandLineFile.empty();
    // On a command-line run the status dialog gets no parent, and so it has no main dialog to show
    // again when it finishes.
    StatusDialog dialog(kind, services_, path, commandLineRun ? nullptr : mainDialog_.get());
    // Until the transfer has ended the main dialog's commands stay disabled; its status
    // bar says why.
    connect(&dialog, &StatusDialog::hiddenWhileRunning, this, [this](bool cancelled) {
        mainDialog_->statusBar()->showMessage(cancelled ? QString::fromUtf8(stoppingText)
                                                        : QString::fromUtf8(runningText));
    });
    // The transfer runs inside onTransfer, within this exec. Even if the dialog was hidden
    // earlier, exec returns only after the transfer has ended. The pointer is cleared before the
    // dialog object leaves the stack.
    statusDialog_ = &dialog;
    dialog.exec();
    statusDialog_ = nullptr;
    mainDialog_->statusBar()->clearMessage();
}

}  // namespace vx20::ui
