/*
 * Finds the HTML user guide and opens it in the desktop's browser. When the guide is missing, or
 * no browser takes it, a message box tells the user. defaultHelpServices joins findUserGuide and
 * QDesktopServices into a HelpServices, and openUserGuide works only through those two functions.
 */
#include "ui/user_guide.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace vx20::ui {
namespace {

constexpr const char* installedGuide = "../share/doc/vx20/vx20-guide.html";  // from <bindir>
constexpr const char* sourceTreeGuide = "docs/vx20-guide.html";              // from the top

void tell(QWidget* owner, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QStringLiteral("Help"), text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

QString findUserGuide(const QString& programDir, const QString& sourceDir) {
    const QString installed =
        QDir::cleanPath(QDir(programDir).absoluteFilePath(QString::fromLatin1(installedGuide)));
    // For example, with the program in /opt/vx20/bin, the installed path cleans to
    // /opt/vx20/share/doc/vx20/vx20-guide.html. An empty sourceDir returns that path without
    // looking further.
    if (QFileInfo::exists(installed) || sourceDir.isEmpty()) {
        return installed;
    }
    const QString inSource =
        QDir::cleanPath(QDir(sourceDir).absoluteFilePath(QString::fromLatin1(sourceTreeGuide)));
    return QFileInfo::exists(inSource) ? inSource : installed;
}

HelpServices defaultHelpServices() {
    return {[] {
                return findUserGuide(QCoreApplication::applicationDirPath(),
                                     QString::fromUtf8(VX20_SOURCE_DIR));
            },
            [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
}

void openUserGuide(const HelpServices& help, QWidget* owner) {
    const QString path = help.guidePath();
    // Existence is checked first so that a missing file is named to the user rather than handed to
    // the browser.
    if (!QFileInfo::exists(path)) {
        tell(owner, QMessageBox::Warning,
             QStringLiteral("The user guide is missing. It belongs here:\n%1")
                 .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!help.openUrl(QUrl::fromLocalFile(path))) {
        tell(owner, QMessageBox::Information,
             QStringLiteral("No web browser could be started to show the user guide. Open "
                            "this file in one:\n%1")
                 .arg(QDir::toNativeSeparators(path)));
    }
}

}  // namespace vx20::ui
