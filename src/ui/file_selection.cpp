// The file commands of the shell: "Box to PC" and "PC to box".
#include <QDir>
#include <QFile>
#include <QMessageBox>

#include "dialogs/settings_texts.h"
#include "format/frame.h"
#include "image/path_text.h"
#include "transfer/upload.h"
#include "ui/file_dialog.h"
#include "ui/file_paths.h"
#include "ui/shell.h"

namespace vx20::ui {
namespace {

constexpr const char* lastDirKey = "LastDir";    // the folder of the last file chosen
constexpr const char* lastDirMissing = "Error";  // what LastDir reads as when it has gone

std::string fileNamePart(const std::string& path) {
    const std::size_t separator = path.rfind('/');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The transfers hold at most longestPath characters (not bytes): a longer path is refused
// here, plainly, rather than cut.
bool pathFits(const std::string& path, QWidget* owner) {
    if (path.size() < pathBufferSize && characterCount(path.data(), path.size()) <= longestPath) {
        return true;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                    QStringLiteral("The path is too long (at most %1 characters):\n%2")
                        .arg(longestPath)
                        .arg(QFile::decodeName(path.c_str())),
                    QMessageBox::Ok, owner);
    box.exec();
    return false;
}

}  // namespace

std::optional<std::string> Shell::readLastDir() {
    std::string lastDir = settings_.readText(lastDirKey, lastDirMissing, longestPath);
    if (lastDir != lastDirMissing) {
        return lastDir;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Fatal Error"),
                    QStringLiteral("Could not open config.ini"), QMessageBox::Ok, nullptr);
    box.exec();
    requestQuit(1);
    return std::nullopt;
}

void Shell::keepLastDir(const std::string& chosenPath) {
    const ini::WriteStatus written = settings_.writeText(lastDirKey, directoryOf(chosenPath));
    if (written) {
        return;
    }
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(settingsErrorCaption),
                    QString::fromUtf8(lastDirNotSavedText(settings_.settingsPath, written.reason)),
                    QMessageBox::Ok, mainDialog_.get());
    box.exec();
}

void Shell::chooseDownloadFile() {
    const std::optional<std::string> lastDir = readLastDir();
    if (!lastDir) {
        return;
    }
    const std::optional<std::string> path =
        askFileName(FileDialogKind::Save, *lastDir, mainDialog_.get());
    if (!path || !pathFits(*path, mainDialog_.get())) {
        return;
    }
    keepLastDir(*path);
    mainDialog_->hide();
    runStatusDialog(StatusKind::Receiving, *path);
    if (!quitRequested_) {
        mainDialog_->showNormal();
    }
}

void Shell::chooseUploadFile() {
    const std::optional<std::string> lastDir = readLastDir();
    if (!lastDir) {
        return;
    }
    std::string path;
    if (!state_.commandLineFile.empty()) {
        // No dialog: the whole text decides the mode, and LastDir stays as it is.
        state_.urtMode = isUrtName(state_.commandLineFile.c_str());
        path = commandLinePath(state_.commandLineFile,
                               QFile::encodeName(QDir::currentPath()).toStdString());
    } else {
        const std::optional<std::string> chosen =
            askFileName(FileDialogKind::Open, *lastDir, mainDialog_.get());
        if (!chosen) {
            return;
        }
        path = *chosen;
        // Only the file's own name counts: a "." in a directory name does not.
        state_.urtMode = isUrtName(fileNamePart(path).c_str());
        keepLastDir(path);
    }
    if (!pathFits(path, mainDialog_.get())) {
        return;
    }
    runStatusDialog(state_.urtMode == 1 ? StatusKind::SendingUrt : StatusKind::SendingImageSet,
                    path);
}

}  // namespace vx20::ui
