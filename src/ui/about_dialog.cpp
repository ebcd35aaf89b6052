/*
 * Builds the About box from its dialog table, fills its text from the settings path and closes it
 * when OK is clicked.
 */
#include "ui/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "dialogs/dialog_tables.h"
#include "dialogs/settings_texts.h"

namespace vx20::ui {

AboutDialog::AboutDialog(const std::string& settingsPath) : ResourceDialog(aboutDialogTable) {
    controlAs<QLabel>(dialogId::aboutText)->setText(QString::fromUtf8(aboutText(settingsPath)));
    auto* ok = controlAs<QPushButton>(dialogId::aboutOk);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Focus on OK lets Enter press it.
    ok->setFocus();
}

}  // namespace vx20::ui
