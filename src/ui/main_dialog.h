#pragma once
// The program's main window: the "VX20 Box Image Uploader/Downloader" dialog with its
// two transfer buttons, "&Exit", the menu and a status bar for the menu descriptions.
// It only reports commands by id; the shell decides what they do.

#include <map>

#include "ui/resource_dialog.h"

class QAction;
class QMenuBar;
class QStatusBar;

namespace vx20::ui {

// The command ids of the menu.
namespace commandId {
inline constexpr int filePcToBox = 40001;   // File > PC to box
inline constexpr int fileExit = 40002;      // File > Exit
inline constexpr int helpAbout = 40003;     // Help > About
inline constexpr int fileBoxToPc = 40004;   // File > Box to PC
inline constexpr int optionsSetup = 40006;  // Options > Setup
inline constexpr int helpContents = 40007;  // Help > Contents
}  // namespace commandId

class MainDialog final : public ResourceDialog {
    Q_OBJECT
  public:
    MainDialog();

    QMenuBar* menuBar() const { return menuBar_; }
    QStatusBar* statusBar() const { return statusBar_; }
    // The menu item with this command id, or null.
    QAction* action(int commandId) const;

    // Every command but the ways out: no second command may start while a dialog that
    // one command opened is still open.
    void setCommandsEnabled(bool enabled);

  signals:
    // A button or menu item was chosen, by its id; the close box comes as the Exit id.
    void command(int id);

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildMenu();

    QMenuBar* menuBar_;
    QStatusBar* statusBar_;
    std::map<int, QAction*> actions_;
};

}  // namespace vx20::ui
