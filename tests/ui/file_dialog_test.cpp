// The file dialogs as the user works them: filters, the extension a bare name gets from
// the selected filter, "All Files (*.*)" listing every file, and the start directory.

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "modal_helper.h"
#include "support/temp_dir.h"
#include "ui/file_dialog.h"

using namespace vx20::ui;

namespace {

// Picks filter `filterIndex` as the user would, types `name` and accepts; records what the
// dialog showed.
struct Choice {
    // filterIndex and name are what the handler enters; startDirectory and modelFilters are filled
    // in by the handler while the dialog is open.
    int filterIndex;
    QString name;
    QString startDirectory;
    QStringList modelFilters;
};

// Must be called before askFileName, which blocks while its dialog is open. The handler holds the
// shared Choice, so its results stay readable after the dialog has closed. It picks the filter,
// waits for the dialog to apply it, records the model's name filters, types the name and accepts.
void choose(std::shared_ptr<Choice> choice) {
    vx20::test::whenModal(
        [](QWidget* window) { return qobject_cast<QFileDialog*>(window) != nullptr; },
        [choice](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            choice->startDirectory = dialog->directory().absolutePath();
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            types->setCurrentIndex(choice->filterIndex);
            // Both activation signals are emitted, because setCurrentIndex alone emits neither of
            // the signals a user's choice would.
            emit types->activated(choice->filterIndex);
            emit types->textActivated(types->currentText());
            // Gives the dialog time to pass the new filter to its file system model before
            // nameFilters() is read.
            QTest::qWait(20);
            choice->modelFilters = dialog->findChild<QFileSystemModel*>()->nameFilters();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(choice->name);
            QMetaObject::invokeMethod(dialog, "accept");
        });
}

}  // namespace

class FileDialogTest : public QObject {
    Q_OBJECT

  private slots:
    void bareNamesGetTheSelectedFiltersExtension() {
        vx20::test::TempDir dir;
        const std::string start = dir.path().string() + "/";
        struct Case {
            int filter;
            const char* typed;
            const char* chosen;
            QStringList listed;  // the patterns the dialog lists files by; empty: every file
        };
        // A bare name gets the chosen filter's extension; filter 2 lists every file through empty
        // name filters and keeps the name as typed, and a name that has its own extension keeps it
        // under the first filter.
        const Case cases[] = {
            {0, "box", "box.dat", {"*.dat"}},
            {1, "box", "box.urt", {"*.urt"}},
            {2, "box", "box", {}},
            {0, "box.urt", "box.urt", {"*.dat"}},
        };
        for (const Case& c : cases) {
            auto choice = std::make_shared<Choice>(Choice{c.filter, c.typed, {}, {}});
            choose(choice);
            const auto chosen = askFileName(FileDialogKind::Open, start, nullptr);
            QVERIFY(chosen.has_value());
            QCOMPARE(QString::fromStdString(*chosen), QString::fromStdString(dir.file(c.chosen)));
            QCOMPARE(choice->startDirectory, QString::fromStdString(dir.path().string()));
            QCOMPARE(choice->modelFilters, c.listed);
        }
    }

    void missingStartDirectoryFallsBackToTheWorkingDirectory() {
        vx20::test::TempDir dir;
        vx20::test::ScopedWorkingDirectory cwd(dir.path());
        auto choice = std::make_shared<Choice>(Choice{1, "x", {}, {}});
        choose(choice);
        // A start directory that does not exist opens in the working directory, and filter 1 turns
        // "x" into x.urt there.
        const auto chosen = askFileName(FileDialogKind::Open, "/no/such/directory/", nullptr);
        QCOMPARE(choice->startDirectory, QDir::currentPath());
        QCOMPARE(QString::fromStdString(chosen.value_or("")), QDir::currentPath() + "/x.urt");
    }

    void cancelGivesNothing() {
        vx20::test::whenModal([](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; },
                              [](QWidget* w) { qobject_cast<QFileDialog*>(w)->reject(); });
        // Rejecting the dialog gives std::nullopt rather than an empty path.
        QCOMPARE(askFileName(FileDialogKind::Save, "/tmp/", nullptr), std::nullopt);
    }
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
