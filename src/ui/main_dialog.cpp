#include "ui/main_dialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include "dialogs/dialog_tables.h"
#include "ui/icons.h"

namespace vx20::ui {
namespace {

// One row per menu entry, in menu order; a null item text is a separator.
struct MenuRow {
    const char* menu;
    const char* item;
    int commandId;
    const char* description;  // shown in the status bar while the item is highlighted
    const char* shortcut;     // a key that runs the command, or null
};

constexpr MenuRow menuRows[] = {
    // the menu bar, item by item
    {"&File", "&PC to box", commandId::filePcToBox, "Upload an image to a box", "Ctrl+U"},
    {"&File", "&Box to PC", commandId::fileBoxToPc, "Download an image from a box", "Ctrl+D"},
    {"&File", nullptr, 0, nullptr, nullptr},
    {"&File", "&Exit", commandId::fileExit, "Exit this application", nullptr},
    {"&Options", "&Setup", commandId::optionsSetup, "Displays the setup dialog box", nullptr},
    {"&Help", "&Contents\tF1", commandId::helpContents, "Displays help", "F1"},
    {"&Help", "&About", commandId::helpAbout, "About this application", nullptr},
};

// The ids that stay enabled while another dialog is open: the ways to end the program.
bool isWayOut(int id) {
    return id == dialogId::exitButton || id == commandId::fileExit;
}

}  // namespace

MainDialog::MainDialog()
    : ResourceDialog(mainDialogTable),
      menuBar_(new QMenuBar(this)),
      statusBar_(new QStatusBar(this)) {
    setWindowIcon(QIcon(icon::desktopPc));
    statusBar_->setSizeGripEnabled(false);
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    box->setMenuBar(menuBar_);
    box->addWidget(statusBar_);
    buildMenu();
    for (int id : {dialogId::exitButton, dialogId::uploadButton, dialogId::downloadButton}) {
        connect(controlAs<QPushButton>(id), &QPushButton::clicked, this,
                [this, id] { emit command(id); });
    }
    control(dialogId::exitButton)->setFocus();
    adjustSize();
    centreOnScreen();
}

void MainDialog::buildMenu() {
    QMenu* current = nullptr;
    QString currentTitle;
    for (const MenuRow& row : menuRows) {
        const QString title = QString::fromUtf8(row.menu);
        if (current == nullptr || title != currentTitle) {
            current = menuBar_->addMenu(title);
            currentTitle = title;
        }
        if (row.item == nullptr) {
            current->addSeparator();
            continue;
        }
        QAction* item = current->addAction(QString::fromUtf8(row.item));
        item->setStatusTip(QString::fromUtf8(row.description));
        if (row.shortcut != nullptr) {
            item->setShortcut(QKeySequence(QString::fromUtf8(row.shortcut)));
        }
        const int id = row.commandId;
        actions_[id] = item;
        connect(item, &QAction::triggered, this, [this, id] { emit command(id); });
    }
}

QAction* MainDialog::action(int id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void MainDialog::setCommandsEnabled(bool enabled) {
    for (int id : {dialogId::uploadButton, dialogId::downloadButton}) {
        control(id)->setEnabled(enabled);
    }
    for (const auto& [id, item] : actions_) {
        if (!isWayOut(id)) {
            item->setEnabled(enabled);
        }
    }
}

bool MainDialog::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        statusBar_->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return ResourceDialog::event(event);
}

void MainDialog::closeEvent(QCloseEvent* event) {
    // The shell ends the program, which closes this dialog with everything else.
    event->ignore();
    emit command(dialogId::exitButton);
}

}  // namespace vx20::ui
