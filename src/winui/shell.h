#pragma once
// The program's start, its main dialog and its end, with the commands the main dialog
// starts: file choice, the status dialogs, Setup, About and help.

#include <windows.h>

#include <functional>
#include <string>

#include "winui/status_dialog.h"

namespace vx20::winui {

class Shell {
  public:
    Shell(TransferServices& services, std::string commandLineFile);
    // Runs the main dialog until the program is asked to end; the exit code.
    int run();

  private:
    static INT_PTR CALLBACK mainProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    bool initialiseMain(HWND dialog);
    void command(int id);
    // Runs `body` with the main dialog's commands disabled, Exit apart.
    void withCommandsDisabled(const std::function<void()>& body);
    void setCommandsEnabled(bool enabled);
    void uploadWithWarning();
    void chooseDownloadFile();
    void chooseUploadFile();
    bool readLastDir(std::string& lastDir);
    // Keeps `directory` as LastDir; says so when it cannot be written.
    void keepLastDir(const std::string& directory);
    void runStatusDialog(StatusKind kind, const std::string& path);
    void openHelp();
    void requestQuit(int code);

    TransferServices& services_;
    std::string commandLineFile_;
    HWND mainDialog_ = nullptr;
    HACCEL accelerators_ = nullptr;
    bool uploadWarningPending_ = true;
    bool busy_ = false;  // a command runs: the others are refused
    int exitCode_ = 0;
};

// Dialogs the shell opens, also for the layout check.
INT_PTR runAboutDialog(HWND mainDialog, const std::string& settingsPath);
INT_PTR runSetupDialog(Settings& settings, HWND mainDialog);

}  // namespace vx20::winui
