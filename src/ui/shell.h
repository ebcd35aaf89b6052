#pragma once
// The program's start, its commands and its end. Owns the settings, the state shared with
// the transfers and the main dialog; opens the file, status, Setup and About dialogs.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "settings/settings.h"
#include "transfer/transfer_state.h"
#include "ui/main_dialog.h"
#include "ui/status_dialog.h"
#include "ui/transfer_services.h"
#include "ui/user_guide.h"

namespace vx20::ui {

class Shell final : public QObject {
    Q_OBJECT
  public:
    // `places` tell where the settings file may be (locateSettingsFile); `attachIdlePump`
    // lets the link call the status dialog while it waits (empty for a link that never
    // blocks long).
    Shell(SerialLink& link, Priorities& priorities, SettingsPlaces places,
          std::function<void(MessagePump*)> attachIdlePump = {});
    ~Shell() override;

    // Loads the settings (making the user's own file on the first start) and, with a file
    // on the command line (arguments[1]), runs its upload. Returns the exit code when the
    // program is over already (no usable settings file, or the command-line upload done);
    // none when the main dialog is open and the event loop should run.
    std::optional<int> start(const QStringList& arguments);

    // Runs a command of the main dialog by its button or menu id.
    void runCommand(int id);

    // Ends the program: a running transfer is cancelled, its dialog closed, and every
    // event loop asked to return with `exitCode`.
    void requestQuit(int exitCode);
    bool quitRequested() const { return quitRequested_; }
    int exitCode() const { return exitCode_; }

    MainDialog& mainDialog() { return *mainDialog_; }
    Settings& settings() { return settings_; }
    TransferState& state() { return state_; }
    // The status dialog that is open, or null.
    StatusDialog* statusDialog() const { return statusDialog_; }
    // How Help finds and opens the user guide.
    HelpServices& helpServices() { return help_; }

    // The file commands: "Box to PC" and "PC to box" (after the upload warning).
    void chooseDownloadFile();
    void chooseUploadFile();

  private:
    void uploadCommand();
    void showSetup();
    void showAbout();
    void openHelp();
    // Reads LastDir for a file dialog; when the settings file has gone, says so and ends
    // the program, returning none.
    std::optional<std::string> readLastDir();
    // Keeps the folder of a chosen file as LastDir; says so when it cannot be written.
    void keepLastDir(const std::string& chosenPath);
    // Opens the status dialog for `path` and waits until it has closed.
    void runStatusDialog(StatusKind kind, const std::string& path);
    // Runs `body` with the main dialog's commands disabled.
    void withCommandsDisabled(const std::function<void()>& body);

    Settings settings_;
    TransferState state_;
    TransferServices services_;
    HelpServices help_ = defaultHelpServices();
    SettingsPlaces places_;
    std::unique_ptr<MainDialog> mainDialog_;
    QPointer<StatusDialog> statusDialog_;
    bool uploadWarningPending_ = true;
    bool quitRequested_ = false;
    int exitCode_ = 0;
};

}  // namespace vx20::ui
