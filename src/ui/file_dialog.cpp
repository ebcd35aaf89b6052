#include "ui/file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QTimer>
#include <array>
#include <span>

namespace vx20::ui {
namespace {

struct FileFilter {
    const char* text;       // description and pattern, as the dialog lists it
    const char* extension;  // given to a name typed without one; empty for none
    bool matchesAll;        // lists every file, also those without a "."
};

constexpr std::array<FileFilter, 2> saveFilters = {{
    // Box to PC: an image set to write
    {"Receiver Configuration Files (*.dat)", "dat", false},
    {"All Files (*.*)", "", true},
}};
constexpr std::array<FileFilter, 3> openFilters = {{
    // PC to box: an image set or .urt
    {"Receiver Configuration Files (*.dat)", "dat", false},
    {"URT Files (*.urt)", "urt", false},
    {"All Files (*.*)", "", true},
}};

// Takes a bare name's extension from the filter selected when the user accepts; the save
// dialog also asks before it creates a file that does not exist yet (No returns to it).
class ReceiverFileDialog final : public QFileDialog {
  public:
    ReceiverFileDialog(QWidget* owner, const QString& title, const QString& directory,
                       std::span<const FileFilter> filters)
        : QFileDialog(owner, title, directory), filters_(filters) {
        QStringList texts;
        for (const FileFilter& filter : filters_) {
            texts << QString::fromUtf8(filter.text);
        }
        setNameFilters(texts);
        selectNameFilter(texts.front());
        connect(this, &QFileDialog::filterSelected, this, &ReceiverFileDialog::listFiles);
    }

    void accept() override {
        if (const FileFilter* filter = selectedFilter()) {
            setDefaultSuffix(QString::fromUtf8(filter->extension));
        }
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

  private:
    const FileFilter* selectedFilter() const {
        const QString selected = selectedNameFilter();
        for (const FileFilter& filter : filters_) {
            if (selected == QString::fromUtf8(filter.text)) {
                return &filter;
            }
        }
        return nullptr;
    }

    // "*.*" reads "every file" here, as the user expects, also names without a ".". The
    // dialog has set its own list by the time the queued call runs.
    void listFiles() {
        const FileFilter* filter = selectedFilter();
        if (filter == nullptr || !filter->matchesAll) {
            return;
        }
        QTimer::singleShot(0, this, [this] {
            if (auto* model = findChild<QFileSystemModel*>()) {
                model->setNameFilters({});
            }
        });
    }

    std::span<const FileFilter> filters_;
};

}  // namespace

const char* fileDialogTitle(FileDialogKind kind) {
    return kind == FileDialogKind::Save ? "Please Specify A Filename" : "Please Select A Filename";
}

std::optional<std::string> askFileName(FileDialogKind kind, const std::string& startDirectory,
                                       QWidget* owner) {
    const QString directory = QFile::decodeName(startDirectory.c_str());
    const bool directoryExists = !directory.isEmpty() && QFileInfo(directory).isDir();
    const std::span<const FileFilter> filters = kind == FileDialogKind::Save
                                                    ? std::span<const FileFilter>(saveFilters)
                                                    : std::span<const FileFilter>(openFilters);
    ReceiverFileDialog dialog(owner, QString::fromUtf8(fileDialogTitle(kind)),
                              directoryExists ? directory : QDir::currentPath(), filters);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(kind == FileDialogKind::Save ? QFileDialog::AcceptSave
                                                      : QFileDialog::AcceptOpen);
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
