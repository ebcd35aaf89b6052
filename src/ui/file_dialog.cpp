#include "ui/file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QTimer>
#include <array>

namespace vx20::ui {
namespace {

struct FileFilter {
    const char* text;       // description and pattern, as the dialog lists it
    const char* extension;  // given to a name typed without one; empty for none
    bool matchesAll;        // lists every file, also those without a "."
};

constexpr std::array<FileFilter, 2> saveFilters = {{
    {"Receiver Configuration Files (*.dat)", "dat", false},
    {"All Files (*.*)", "", true},
}};
constexpr std::array<FileFilter, 3> openFilters = {{
    {"Receiver Configuration Files (*.dat)", "dat", false},
    {"URT Files (*.urt)", "urt", false},
    {"All Files (*.*)", "", true},
}};

// The save dialog also asks before it creates a file that does not exist yet; No
// returns to the dialog.
class ReceiverFileDialog final : public QFileDialog {
  public:
    ReceiverFileDialog(QWidget* owner, const QString& title, const QString& directory)
        : QFileDialog(owner, title, directory) {}

    void accept() override {
        const QString chosen = selectedFiles().value(0);
        const QFileInfo info(chosen);
        if (acceptMode() == AcceptSave && !chosen.isEmpty() && !info.exists()) {
            const auto answer = QMessageBox::question(
                this, windowTitle(),
                QStringLiteral("%1\nThis file does not exist.\nDo you want to create it?")
                    .arg(info.fileName()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            if (answer != QMessageBox::Yes) {
                return;
            }
        }
        QFileDialog::accept();
    }
};

template <std::size_t N>
void setFilters(QFileDialog& dialog, const std::array<FileFilter, N>& filters) {
    QStringList texts;
    for (const FileFilter& filter : filters) {
        texts << QString::fromUtf8(filter.text);
    }
    dialog.setNameFilters(texts);
    dialog.selectNameFilter(texts.front());
    dialog.setDefaultSuffix(QString::fromUtf8(filters.front().extension));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, filters](const QString& selected) {
                         for (const FileFilter& filter : filters) {
                             if (selected != QString::fromUtf8(filter.text)) {
                                 continue;
                             }
                             dialog.setDefaultSuffix(QString::fromUtf8(filter.extension));
                             if (filter.matchesAll) {
                                 // "*.*" reads "every file" here, as the user expects;
                                 // the dialog has set its own list by the time this runs.
                                 QTimer::singleShot(0, &dialog, [&dialog] {
                                     if (auto* model = dialog.findChild<QFileSystemModel*>()) {
                                         model->setNameFilters({});
                                     }
                                 });
                             }
                         }
                     });
}

}  // namespace

const char* fileDialogTitle(FileDialogKind kind) {
    return kind == FileDialogKind::Save ? "Please Specify A Filename" : "Please Select A Filename";
}

std::optional<std::string> askFileName(FileDialogKind kind, const std::string& startDirectory,
                                       QWidget* owner) {
    const QString directory = QFile::decodeName(startDirectory.c_str());
    const bool directoryExists = !directory.isEmpty() && QFileInfo(directory).isDir();
    ReceiverFileDialog dialog(owner, QString::fromUtf8(fileDialogTitle(kind)),
                              directoryExists ? directory : QDir::currentPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (kind == FileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        setFilters(dialog, saveFilters);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        setFilters(dialog, openFilters);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) {
        return std::nullopt;
    }
    return QFile::encodeName(QDir::cleanPath(chosen.front())).toStdString();
}

}  // namespace vx20::ui
