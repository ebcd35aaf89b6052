// The desktop program's first start as a new user meets it: started in an empty folder,
// with an empty home and no XDG_CONFIG_HOME, it opens its main dialog (no error) and makes
// its settings file in the user's own place, which Setup then writes and About names. A
// settings file that cannot be written is named, with the system's reason, and Setup stays
// open; a LastDir that cannot be kept is told and the command goes on.

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "modal_helper.h"
#include "platform/platform.h"
#include "port/priorities.h"
#include "support/fake_serial_link.h"
#include "support/read_only_file.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "ui/about_dialog.h"
#include "ui/setup_dialog.h"
#include "ui/shell.h"
#include "ui/status_dialog.h"

using namespace vx20;
using namespace vx20::ui;
using vx20::test::ScopedEnvironment;
using vx20::test::TempDir;
using vx20::test::watchModals;

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

class FirstStartTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> root_;
    std::unique_ptr<ScopedEnvironment> home_;
    std::unique_ptr<ScopedEnvironment> configHome_;
    std::unique_ptr<test::ScopedWorkingDirectory> cwd_;
    std::unique_ptr<test::FakeSerialLink> link_;
    NoPriorities priorities_;
    std::unique_ptr<Shell> shell_;
    std::shared_ptr<bool> stop_;
    QStringList messages_;   // "caption: text" of every message box answered
    int statusDialogs_ = 0;  // status dialogs that opened

    std::string homeFolder() const { return root_->file("home"); }
    std::string userFile() const { return homeFolder() + "/.config/vx20/config.ini"; }

    // Answers the windows that open: Setup by `setup`, message boxes with OK or Yes
    // (recorded), file dialogs by typing `fileName`, status dialogs by Cancel.
    void answerWindows(std::function<void(SetupDialog*)> setup, const QString& fileName = {}) {
        *stop_ = true;
        stop_ = std::make_shared<bool>(false);
        watchModals(
            [=, this](QWidget* window) {
                if (auto* box = qobject_cast<QMessageBox*>(window)) {
                    messages_ << box->windowTitle() + ": " + box->text();
                    QAbstractButton* ok = box->button(QMessageBox::Ok);
                    (ok != nullptr ? ok : box->button(QMessageBox::Yes))->click();
                } else if (auto* dialog = qobject_cast<SetupDialog*>(window)) {
                    setup(dialog);
                } else if (auto* files = qobject_cast<QFileDialog*>(window)) {
                    files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(fileName);
                    QMetaObject::invokeMethod(files, "accept");
                } else if (auto* status = qobject_cast<StatusDialog*>(window)) {
                    ++statusDialogs_;
                    QTest::mouseClick(status->control(1004), Qt::LeftButton);
                } else {
                    window->close();
                }
            },
            stop_);
    }

    // Fills Setup in and presses OK; Cancel when OK leaves it open (a write refused), so
    // that the test goes on. `stayedOpen` says which it was.
    static std::function<void(SetupDialog*)> fillSetup(const QString& port, const QString& length,
                                                       std::shared_ptr<bool> stayedOpen) {
        return [=](SetupDialog* dialog) {
            dialog->controlAs<QComboBox>(1023)->setCurrentText(port);
            dialog->controlAs<QLineEdit>(1008)->setText(length);
            QTest::mouseClick(dialog->control(1009), Qt::LeftButton);
            *stayedOpen = dialog->isVisible();
            if (*stayedOpen) {
                QTest::mouseClick(dialog->control(1010), Qt::LeftButton);
            }
        };
    }

  private slots:
    void init() {
        root_ = std::make_unique<TempDir>();
        std::filesystem::create_directories(homeFolder());
        std::filesystem::create_directories(root_->file("work"));
        home_ = std::make_unique<ScopedEnvironment>("HOME", homeFolder().c_str());
        configHome_ = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", nullptr);
        cwd_ = std::make_unique<test::ScopedWorkingDirectory>(root_->file("work"));
        link_ = std::make_unique<test::FakeSerialLink>();
        link_->openResult = OpenStatus::CannotOpen;
        stop_ = std::make_shared<bool>(false);
        messages_.clear();
        statusDialogs_ = 0;
        // As main() builds it: the places come from this system, here and now.
        shell_ = std::make_unique<Shell>(*link_, priorities_, platform::settingsPlaces());
    }

    void cleanup() {
        *stop_ = true;
        shell_.reset();
        cwd_.reset();
        configHome_.reset();
        home_.reset();
        root_.reset();
    }

    void firstStartShowsTheMainDialogAndMakesTheUsersSettings() {
        answerWindows({});
        QCOMPARE(shell_->start({"vx20-gui"}), std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(&shell_->mainDialog()));
        QCOMPARE(messages_, QStringList());
        QCOMPARE(text(shell_->settings().settingsPath), text(userFile()));
        QCOMPARE(text(root_->read("home/.config/vx20/config.ini")),
                 QStringLiteral("[OPTIONS]\nLastDir=%1/\nPort=COM1\nPacketLength=2048\n")
                     .arg(text(homeFolder())));
        QVERIFY(std::filesystem::is_empty(root_->file("work")));  // nothing left where it started

        // About names the file in use.
        AboutDialog about(shell_->settings().settingsPath);
        QString shown = about.controlAs<QLabel>(1029)->text();
        QVERIFY2(shown.remove('\n').contains(text(userFile())), qPrintable(shown));

        // The next start finds the file and leaves it as it is.
        *stop_ = true;
        shell_ = std::make_unique<Shell>(*link_, priorities_, platform::settingsPlaces());
        root_->write("home/.config/vx20/config.ini", "[OPTIONS]\nLastDir=/data/\nPort=COM4\n");
        QCOMPARE(shell_->start({"vx20-gui"}), std::nullopt);
        QCOMPARE(shell_->settings().Port, std::string("COM4"));
        QCOMPARE(root_->read("home/.config/vx20/config.ini"),
                 std::string("[OPTIONS]\nLastDir=/data/\nPort=COM4\n"));
    }

    void setupWritesTheUsersSettingsFile() {
        QCOMPARE(shell_->start({"vx20-gui"}), std::nullopt);
        auto stayedOpen = std::make_shared<bool>(true);
        answerWindows(fillSetup(QStringLiteral("COM3"), QStringLiteral("1024"), stayedOpen));
        shell_->runCommand(40006);
        QVERIFY(!*stayedOpen);
        QCOMPARE(messages_, QStringList());
        QCOMPARE(shell_->settings().Port, std::string("COM3"));
        QCOMPARE(text(root_->read("home/.config/vx20/config.ini")),
                 QStringLiteral("[OPTIONS]\nLastDir=%1/\nPort=COM3\nPacketLength=1024\n")
                     .arg(text(homeFolder())));
    }

    // A settings file that cannot be written: Setup names it with the system's reason and
    // stays open, and nothing changes; a LastDir that cannot be kept is told, and the
    // download goes on to its dialog.
    void aSettingsFileThatCannotBeWrittenIsNamed() {
        QCOMPARE(shell_->start({"vx20-gui"}), std::nullopt);
        const std::string before = root_->read("home/.config/vx20/config.ini");
        test::ReadOnlyFile readOnly(userFile());
        if (!readOnly.done()) {
            QSKIP(test::ReadOnlyFile::skipReason);
        }
        auto stayedOpen = std::make_shared<bool>(false);
        answerWindows(fillSetup(QStringLiteral("COM3"), QStringLiteral("1024"), stayedOpen));
        shell_->runCommand(40006);
        QVERIFY(*stayedOpen);
        QCOMPARE(messages_.size(), 1);
        const QString setupMessage = messages_.front();
        QVERIFY2(setupMessage.startsWith(
                     QStringLiteral("Setup: The settings were not saved: %1 cannot be written:\n")
                         .arg(text(userFile()))),
                 qPrintable(setupMessage));
        // The system's own words: a read-only file, or one made immutable.
        QVERIFY2(setupMessage.endsWith(QStringLiteral("Permission denied")) ||
                     setupMessage.endsWith(QStringLiteral("Operation not permitted")),
                 qPrintable(setupMessage));
        QCOMPARE(shell_->settings().Port, std::string("COM1"));  // the port in use stays

        messages_.clear();
        answerWindows({}, QStringLiteral("image"));
        shell_->runCommand(1003);
        QCOMPARE(messages_.size(), 2);  // "create image.dat?", then the LastDir message
        QVERIFY2(messages_.last().startsWith(
                     QStringLiteral("Error: The folder of this file cannot be kept for the next "
                                    "file dialog: %1 cannot be written:\n")
                         .arg(text(userFile()))),
                 qPrintable(messages_.last()));
        QCOMPARE(statusDialogs_, 1);
        QCOMPARE(root_->read("home/.config/vx20/config.ini"), before);
    }

    // A user's own file without LastDir (written by hand) gets the home folder, as a new one
    // would; XDG_CONFIG_HOME, when set, is where the user's settings live.
    void theUsersFileIsCompletedAndFoundUnderXdgConfigHome() {
        const std::string config = root_->file("config-home");
        ScopedEnvironment configHome("XDG_CONFIG_HOME", config.c_str());
        std::filesystem::create_directories(config + "/vx20");
        root_->write("config-home/vx20/config.ini", "[OPTIONS]\nPort=/dev/ttyUSB0\n");
        shell_ = std::make_unique<Shell>(*link_, priorities_, platform::settingsPlaces());
        answerWindows({});
        QCOMPARE(shell_->start({"vx20-gui"}), std::nullopt);
        QCOMPARE(messages_, QStringList());
        QCOMPARE(shell_->settings().Port, std::string("/dev/ttyUSB0"));
        QCOMPARE(
            text(root_->read("config-home/vx20/config.ini")),
            QStringLiteral("[OPTIONS]\nPort=/dev/ttyUSB0\nLastDir=%1/\n").arg(text(homeFolder())));
        QVERIFY(!std::filesystem::exists(userFile()));
    }
};

QTEST_MAIN(FirstStartTest)
#include "first_start_test.moc"
