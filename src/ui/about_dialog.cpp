#include "ui/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "dialogs/dialog_tables.h"

namespace vx20::ui {

const char* const aboutText =
    "Receiver Configuration\nUploader/Downloader\n\n"
    "Copies a satellite receiver's configuration\n"
    "between the receiver and this computer.\n"
    "Written by the vx20 developers.";

AboutDialog::AboutDialog() : ResourceDialog(aboutDialogTable) {
    controlAs<QLabel>(dialogId::aboutText)->setText(QString::fromUtf8(aboutText));
    auto* ok = controlAs<QPushButton>(dialogId::aboutOk);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
}

}  // namespace vx20::ui
