// The program's start, its commands and its file choices, driven as a user would: every
// window that opens is answered by the test.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "modal_helper.h"
#include "port/priorities.h"
#include "support/fake_serial_link.h"
#include "support/temp_dir.h"
#include "ui/main_dialog.h"
#include "ui/shell.h"

using namespace vx20;
using namespace vx20::ui;
using vx20::test::answerEveryMessage;
using vx20::test::SeenMessage;
using vx20::test::TempDir;
using vx20::test::watchModals;

namespace {

// What the user met, window by window.
struct Seen {
    // One entry per window in the order met. The tests compare whole lists, so an extra or missing
    // window fails them.
    QStringList windows;  // "message: <caption>: <text>", "file: <title>", "status: <title>"
    // These and statusPath hold only the last dialog of their kind; each new one overwrites them.
    QStringList nameFilters;
    QString fileDialogDirectory;
    QString statusPath;
    // Stays -1 unless a status dialog is met. It is copied from the shell's state while that
    // dialog is open.
    int urtMode = -1;
    bool mainVisibleDuringStatus = false;
    // Starts at the opposite of what the download test expects, so that test's checks pass only if
    // a status dialog really was met.
    bool commandsEnabledDuringStatus = true;
    bool exitEnabledDuringStatus = false;
};

// Builds config.ini text with `more` appended after LastDir. For example, iniWith("/nowhere/")
// gives "[OPTIONS]\nLastDir=/nowhere/\n".
QString iniWith(const QString& lastDir, const QString& more = {}) {
    return QStringLiteral("[OPTIONS]\nLastDir=%1\n%2").arg(lastDir, more);
}

}  // namespace

// init gives each slot a fresh temporary folder as the current directory and a fake link. Each
// slot builds and starts its own shell, and cleanup takes them down in reverse.
class ShellTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir_;
    // Kept so that a relative command-line name such as box.urt resolves inside the temporary
    // folder.
    std::unique_ptr<test::ScopedWorkingDirectory> cwd_;
    std::unique_ptr<test::FakeSerialLink> link_;
    NoPriorities priorities_;
    std::unique_ptr<Shell> shell_;
    // Stop flag of the watcher currently running. Each answerWindows call retires it and makes a
    // new one.
    std::shared_ptr<bool> stop_;

    // A shell started in the test's folder, holding `ini` as its config.ini unless null;
    // the user's own settings folder is `places`' (none unless given).
    void makeShell(const QString& ini, SettingsPlaces places = {}) {
        // A null ini writes nothing, leaving whatever the test put there: nothing, a folder, or an
        // earlier file.
        if (!ini.isNull()) {
            dir_->write("config.ini", ini.toStdString());
        }
        // Always overrides whatever workingDirectory `places` held, so every shell reads the
        // test's own folder.
        places.workingDirectory = dir_->path().string();
        // The shell is only built here; each test calls start itself and checks its result.
        shell_ = std::make_unique<Shell>(*link_, priorities_, places);
    }

    // Has no trailing slash, so tests add "/" where LastDir needs one. It is also what
    // QFileDialog::directory reports.
    QString dirText() const { return QString::fromStdString(dir_->path().string()); }

    // Answers every window: message boxes by `answers` in turn (Ok when none is left),
    // file dialogs by choosing `fileName` (rejecting them when empty), status dialogs by
    // Cancel; records what it met into `seen`.
    void answerWindows(std::shared_ptr<Seen> seen, QList<QMessageBox::StandardButton> answers,
                       QString fileName = {}) {
        *stop_ = true;  // the windows of an earlier step are no longer answered
        // The old watcher's flag was set true just above. A fresh flag lets this watcher run until
        // the next step or cleanup.
        stop_ = std::make_shared<bool>(false);
        // Shared by every call of the watcher, so answers are taken in turn across windows.
        auto queue = std::make_shared<QList<QMessageBox::StandardButton>>(answers);
        MainDialog* main = &shell_->mainDialog();
        watchModals(
            [=, this](QWidget* window) {
                if (auto* box = qobject_cast<QMessageBox*>(window)) {
                    seen->windows
                        << QStringLiteral("message: %1: %2").arg(box->windowTitle(), box->text());
                    // With answers {No, Yes}, the first box gets No, the second Yes, and every
                    // later one Ok.
                    const auto answer = queue->isEmpty() ? QMessageBox::Ok : queue->takeFirst();
                    box->button(answer)->click();
                } else if (auto* files = qobject_cast<QFileDialog*>(window)) {
                    seen->windows << QStringLiteral("file: %1").arg(files->windowTitle());
                    seen->nameFilters = files->nameFilters();
                    // Taken when the dialog appears, so it shows the folder the shell opened it
                    // in.
                    seen->fileDialogDirectory = files->directory().absolutePath();
                    if (fileName.isEmpty()) {
                        // An empty fileName stands for the user cancelling the dialog.
                        files->reject();
                    } else {
                        // Typed into the name field, as a user would.
                        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                            ->setText(fileName);
                        QMetaObject::invokeMethod(files, "accept");
                    }
                } else if (auto* status = qobject_cast<StatusDialog*>(window)) {
                    seen->windows << QStringLiteral("status: %1").arg(status->windowTitle());
                    // These values are read while the status dialog is still open, before it is
                    // dismissed below.
                    seen->statusPath = QString::fromStdString(status->selectedPath());
                    seen->urtMode = shell_->state().urtMode;
                    seen->mainVisibleDuringStatus = main->isVisible();
                    // True if either control 1002 or the Setup action (40006) is enabled. It is
                    // false only when both are disabled.
                    seen->commandsEnabledDuringStatus =
                        main->control(1002)->isEnabled() || main->action(40006)->isEnabled();
                    // Needs both control 1000 and the Exit action (40002) enabled.
                    seen->exitEnabledDuringStatus =
                        main->control(1000)->isEnabled() && main->action(40002)->isEnabled();
                    // Control 1004 ends the status dialog. In the download test the fake link's
                    // openCount stays 0 afterwards.
                    QTest::mouseClick(status->control(1004), Qt::LeftButton);
                } else {
                    // Any other window is closed and listed as "other:", so it shows up in list
                    // comparisons instead of blocking the test.
                    window->close();
                    seen->windows << QStringLiteral("other: %1").arg(window->windowTitle());
                }
            },
            stop_);
    }

    void click(int id) { QTest::mouseClick(shell_->mainDialog().control(id), Qt::LeftButton); }

  private slots:
    // Runs before every slot. openResult is set to CannotOpen so that any port open fails, and the
    // tests count attempts with openCount.
    void init() {
        dir_ = std::make_unique<TempDir>();
        cwd_ = std::make_unique<test::ScopedWorkingDirectory>(dir_->path());
        link_ = std::make_unique<test::FakeSerialLink>();
        link_->openResult = OpenStatus::CannotOpen;
        stop_ = std::make_shared<bool>(false);
    }

    // The watcher is stopped first so it never touches a destroyed shell's windows. The shell goes
    // before the working directory is restored and the folder is deleted.
    void cleanup() {
        *stop_ = true;
        shell_.reset();
        cwd_.reset();
        dir_.reset();
    }

    // Without a settings file it can use, the program names the file and says why, then
    // ends before anything else: no main dialog, no port, no command-line upload.
    void unusableSettingsEndTheProgramBeforeAnythingElse() {
        const std::string local = dir_->file("config.ini");
        // Being a file, it makes creating blocked/vx20 fail with "Not a directory".
        const std::string blocked = dir_->file("blocked");  // a file where a folder must go
        dir_->write("blocked", "");
        struct Case {
            const char* name;
            const char* ini;  // the folder's config.ini, or null
            bool iniIsAFolder;
            SettingsPlaces places;
            std::string message;
        };
        const Case cases[] = {
            {"no LastDir in the folder's file",
             "[OPTIONS]\nPort=COM2\n",
             false,
             {},
             "Failed to open config.ini\n\n" + local +
                 " holds no LastDir key, the folder the file dialogs open in."},
            {"the folder's config.ini cannot be read",
             nullptr,
             true,
             {},
             "Failed to open config.ini\n\n" + local + ":\nIs a directory"},
            {"no file here and no folder for the user's",
             nullptr,
             false,
             {{}, {}, "HOME is not set", "/", '/'},
             "Failed to open config.ini\n\nThere is no " + local +
                 ", and no folder for this user's settings: HOME is not set."},
            {"the user's folder cannot be made",
             nullptr,
             false,
             {{}, blocked + "/vx20", {}, "/", '/'},
             "The settings file " + blocked +
                 "/vx20/config.ini cannot be created:\nNot a "
                 "directory\n\nThe program keeps its settings "
                 "there, or in config.ini of the folder it is "
                 "started in."},
        };
        // Every case runs with and without a command-line file, showing a file argument does not
        // get past the settings check.
        for (const Case& c : cases) {
            for (const char* argument : {"", "box.urt"}) {
                // Clears a config.ini folder left by the previous round.
                std::filesystem::remove_all(local);
                if (c.iniIsAFolder) {
                    std::filesystem::create_directory(local);
                }
                makeShell(c.ini != nullptr ? QString::fromUtf8(c.ini) : QString(), c.places);
                auto seen = std::make_shared<Seen>();
                answerWindows(seen, {});
                QStringList arguments{"vx20-gui"};
                if (*argument != '\0') {
                    arguments << argument;
                }
                // 1 means the program ended during start. One Error box, no main dialog and no
                // port attempt must follow.
                const std::optional<int> finished = shell_->start(arguments);
                QVERIFY2(finished == std::optional<int>(1), c.name);
                QCOMPARE(seen->windows,
                         QStringList{"message: Error: " + QString::fromStdString(c.message)});
                QVERIFY(!shell_->mainDialog().isVisible());
                QCOMPARE(link_->openCount(), 0);
            }
        }
    }

    // The upload warning keeps coming back after No, and stops for good after the first Yes.
    void uploadWarningIsAskedUntilTheFirstYes() {
        makeShell(iniWith(dirText() + "/"));
        QCOMPARE(shell_->start({"vx20-gui"}), std::nullopt);
        QVERIFY(shell_->mainDialog().isVisible());
        auto seen = std::make_shared<Seen>();
        answerWindows(seen, {QMessageBox::No, QMessageBox::Yes});
        const QString warning = QStringLiteral(
            "message: Upload Warning: Warning !!\nThis will overwrite the data in the "
            "Receiver.\n\nProceed?");
        const QString openDialog = QStringLiteral("file: Please Select A Filename");

        click(1002);  // No: nothing more
        QCOMPARE(seen->windows, QStringList{warning});
        click(1002);  // Yes: the file dialog, cancelled
        QCOMPARE(seen->windows, (QStringList{warning, warning, openDialog}));
        // The PC to box menu action opens the file dialog directly, because the earlier Yes is
        // remembered.
        shell_->mainDialog().action(40001)->trigger();  // no warning any more
        QCOMPARE(seen->windows, (QStringList{warning, warning, openDialog, openDialog}));
        QCOMPARE(seen->nameFilters, (QStringList{"Receiver Configuration Files (*.dat)",
                                                 "URT Files (*.urt)", "All Files (*.*)"}));
        // The dialog opens in LastDir; absolutePath drops the trailing slash.
        QCOMPARE(seen->fileDialogDirectory, dirText());
        QVERIFY(shell_->mainDialog().control(1002)->isEnabled());
    }

    // Given a .urt file on the command line, the program goes straight to the status dialog
    // without the main dialog, then ends with 0 once that dialog is cancelled.
    void commandLineUrtFileOpensSendingStatusAndEnds() {
        makeShell(iniWith("/nowhere/"));
        auto seen = std::make_shared<Seen>();
        answerWindows(seen, {});
        const std::optional<int> finished = shell_->start({"vx20-gui", "box.urt"});
        QCOMPARE(finished, std::optional<int>(0));
        QCOMPARE(seen->windows, QStringList{"status: Sending status"});
        QCOMPARE(seen->statusPath, QDir::currentPath() + "/box.urt");
        // 1 for a .urt name. The matching title is "Sending status" with a lower-case s.
        QCOMPARE(seen->urtMode, 1);
        QVERIFY(!shell_->mainDialog().isVisible());
        // LastDir is not written by a command-line upload.
        QCOMPARE(QString::fromStdString(dir_->read("config.ini")), iniWith("/nowhere/"));
    }

    // "/data/a.urt/box" gets the urt title "Sending status" because ".urt" appears in the text,
    // even though only a folder carries it. The file dialog path in uploadModeComesFromTheFileName
    // gives mode 0 for such a name.
    void commandLineModeComesFromTheWholeText() {
        const std::pair<const char*, const char*> cases[] = {
            {"/data/a.urt/box", "status: Sending status"},
            {"/data/box.dat", "status: Sending Status"},
            {"box", "status: Sending Status"},
        };
        for (const auto& [argument, window] : cases) {
            makeShell(iniWith("/nowhere/"));
            auto seen = std::make_shared<Seen>();
            answerWindows(seen, {});
            QCOMPARE(shell_->start({"vx20-gui", argument}), std::optional<int>(0));
            QCOMPARE(seen->windows, QStringList{window});
            // An argument containing '/' is used as is. Otherwise it is joined to the current
            // folder, so "box" becomes currentPath() + "/box".
            const QString expectedPath = QString(argument).contains('/')
                                             ? QString(argument)
                                             : QDir::currentPath() + "/" + argument;
            QCOMPARE(seen->statusPath, expectedPath);
        }
    }

    void pathTooLongForTheTransfersIsRefusedPlainly() {
        makeShell(iniWith("/nowhere/"));
        auto seen = std::make_shared<Seen>();
        answerWindows(seen, {});
        // "/data/" (6) plus 300 letters plus ".urt" (4) makes 310 characters, beyond the 259 the
        // message names.
        const QString longName = QString(300, QLatin1Char('a')) + ".urt";
        QCOMPARE(shell_->start({"vx20-gui", "/data/" + longName}), std::optional<int>(0));
        QCOMPARE(seen->windows.size(), 1);
        QVERIFY(seen->windows.front().startsWith(
            "message: Error: The path is too long (at most 259 characters):\n/data/"));
        QCOMPARE(link_->openCount(), 0);
    }

    void downloadNamesTheIndexFileAndHidesTheMainDialog() {
        // Port=COM3 is written, yet openCount stays 0 because the status dialog is cancelled
        // before any transfer.
        makeShell(iniWith(dirText() + "/", "Port=COM3\n"));
        QCOMPARE(shell_->start({"vx20-gui"}), std::nullopt);
        auto seen = std::make_shared<Seen>();
        // "image" is typed without an extension. The box and the status path show that ".dat" is
        // added, and Yes creates the file.
        answerWindows(seen, {QMessageBox::Yes}, "image");  // Yes: create the file
        click(1003);
        QCOMPARE(seen->windows,
                 (QStringList{"file: Please Specify A Filename",
                              "message: Please Specify A Filename: image.dat\nThis file does "
                              "not exist.\nDo you want to create it?",
                              "status: Receiving Status"}));
        QCOMPARE(seen->nameFilters,
                 (QStringList{"Receiver Configuration Files (*.dat)", "All Files (*.*)"}));
        QCOMPARE(seen->statusPath, dirText() + "/image.dat");
        // During a download the main dialog is hidden and its commands are disabled, but exit
        // stays available. Afterwards everything returns.
        QVERIFY(!seen->mainVisibleDuringStatus);
        QVERIFY(!seen->commandsEnabledDuringStatus);
        QVERIFY(seen->exitEnabledDuringStatus);
        QVERIFY(shell_->mainDialog().isVisible());
        QVERIFY(shell_->mainDialog().control(1003)->isEnabled());
        QCOMPARE(link_->openCount(), 0);  // cancelled before Transfer
        // The written config.ini is read back. LastDir now holds the chosen file's folder with a
        // trailing slash.
        Settings written;
        QCOMPARE(written.loadSettings(dir_->path().string()), 0);
        QCOMPARE(written.readText("LastDir", "Error", 259), dirText().toStdString() + "/");
    }

    // The mode depends on the file's own name, without regard to case: box.URT gives 1. A file
    // named image inside a folder named a.urt gives 0.
    void uploadModeComesFromTheFileName() {
        QDir(dirText()).mkpath("a.urt");
        dir_->write("box.URT", "x");
        dir_->write("a.urt/image", "x");
        // LastDir points into a.urt, so the first file dialog opens there.
        makeShell(iniWith(dirText() + "/a.urt/"));
        QCOMPARE(shell_->start({"vx20-gui"}), std::nullopt);

        auto seen = std::make_shared<Seen>();
        // The file exists, so there is no create box. The single Yes answers the upload warning of
        // this first upload.
        answerWindows(seen, {QMessageBox::Yes}, dirText() + "/box.URT");
        click(1002);
        QCOMPARE(seen->windows.last(), QStringLiteral("status: Sending status"));
        QCOMPARE(seen->urtMode, 1);
        QCOMPARE(seen->fileDialogDirectory, dirText() + "/a.urt");
        QVERIFY(seen->mainVisibleDuringStatus);
        Settings written;
        QCOMPARE(written.loadSettings(dir_->path().string()), 0);
        // LastDir moves to the folder of box.URT, the temporary folder itself, not a.urt.
        QCOMPARE(written.readText("LastDir", "Error", 259), dirText().toStdString() + "/");

        seen = std::make_shared<Seen>();
        // No answers are needed: the warning was accepted above and the file exists, so only the
        // file and status dialogs appear.
        answerWindows(seen, {}, dirText() + "/a.urt/image");
        click(1002);
        QCOMPARE(seen->windows,
                 (QStringList{"file: Please Select A Filename", "status: Sending Status"}));
        QCOMPARE(seen->urtMode, 0);
    }

    void menuShortcutsAndDescriptions() {
        makeShell(iniWith(dirText() + "/"));
        QCOMPARE(shell_->start({"vx20-gui"}), std::nullopt);
        MainDialog& main = shell_->mainDialog();
        // Waits until the dialog is shown, so the key presses below reach its shortcuts.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        struct Item {
            int id;
            const char* text;
            const char* tip;
            const char* keys;
        };
        const Item items[] = {
            {40001, "&PC to box", "Upload an image to a box", "Ctrl+U"},
            {40004, "&Box to PC", "Download an image from a box", "Ctrl+D"},
            {40002, "&Exit", "Exit this application", ""},
            {40006, "&Setup", "Displays the setup dialog box", ""},
            {40007, "&Contents\tF1", "Displays help", "F1"},
            {40003, "&About", "About this application", ""},
        };
        for (const Item& item : items) {
            QAction* action = main.action(item.id);
            QVERIFY(action != nullptr);
            QCOMPARE(action->text(), QString::fromUtf8(item.text));
            QCOMPARE(action->statusTip(), QString::fromUtf8(item.tip));
            // An empty keys string gives an empty QKeySequence, i.e. no shortcut.
            QCOMPARE(action->shortcut(), QKeySequence(QString::fromUtf8(item.keys)));
        }
        QStringList menus;
        for (QAction* menu : main.menuBar()->actions()) {
            menus << menu->text();
        }
        QCOMPARE(menus, (QStringList{"&File", "&Options", "&Help"}));

        // A highlighted menu item sends its description up from the menu bar.
        QStatusTipEvent tip(QStringLiteral("Download an image from a box"));
        // The tip is sent to the menu bar itself. It must reach the main dialog's status bar by
        // passing upward.
        QApplication::sendEvent(main.menuBar(), &tip);
        QCOMPARE(main.statusBar()->currentMessage(),
                 QStringLiteral("Download an image from a box"));

        auto seen = std::make_shared<Seen>();
        answerWindows(seen, {});
        // Ctrl+D opens the download file dialog, which the watcher cancels because fileName is
        // empty.
        QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(seen->windows, QStringList{"file: Please Specify A Filename"});
    }

    // F1 (Help > Contents) hands the guide's file URL to the browser; a browser that does
    // not answer, or a guide that is missing, is told with the file's path.
    void helpOpensTheGuideOrSaysWhereItIs() {
        struct Case {
            bool guideThere;
            bool browserAnswers;
            const char* message;  // the start of the message, or empty for none
        };
        const Case cases[] = {
            {true, true, ""},
            {true, false, "message: Help: No web browser could be started"},
            {false, true, "message: Help: The user guide is missing"},
        };
        for (const Case& c : cases) {
            makeShell(iniWith(dirText() + "/"));
            QCOMPARE(shell_->start({"vx20-gui"}), std::nullopt);
            MainDialog& main = shell_->mainDialog();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            // The guide's name holds a space. The expected URL is built with QUrl::fromLocalFile
            // from the same path.
            const QString guide = QString::fromStdString(dir_->file("share/vx20 guide.html"));
            QVERIFY(QDir().mkpath(QFileInfo(guide).path()));
            if (c.guideThere) {
                dir_->write("share/vx20 guide.html", "<html></html>");
            } else {
                QFile::remove(guide);
            }
            auto asked = std::make_shared<QList<QUrl>>();
            // Replaces both help services: the first names the guide path, the second records each
            // URL and reports whether the browser answered.
            shell_->helpServices() = {[guide] { return guide; },
                                      [asked, c](const QUrl& url) {
                                          asked->append(url);
                                          return c.browserAnswers;
                                      }};
            auto seen = std::make_shared<Seen>();
            answerWindows(seen, {});
            QTest::keyClick(&main, Qt::Key_F1);
            // Lets the event loop run 50 ms before the checks.
            QTest::qWait(50);
            // With the guide missing, the browser is never asked.
            QCOMPARE(*asked,
                     c.guideThere ? QList<QUrl>{QUrl::fromLocalFile(guide)} : QList<QUrl>{});
            if (*c.message == '\0') {
                QVERIFY(seen->windows.isEmpty());
            } else {
                QCOMPARE(seen->windows.size(), 1);
                QVERIFY2(seen->windows.front().startsWith(QString::fromUtf8(c.message)),
                         qPrintable(seen->windows.front()));
                QVERIFY2(seen->windows.front().endsWith(guide), qPrintable(seen->windows.front()));
            }
            QVERIFY(main.isVisible());
            *stop_ = true;
            shell_.reset();
        }
    }

    // Without a guide of its own, the program finds the installed one beside it, else
    // the one in its source tree, else names the installed place.
    void userGuideIsFoundBesideTheProgramOrInTheSources() {
        const QString root = QString::fromStdString(dir_->path().string());
        const QString installed = root + "/usr/share/doc/vx20/vx20-guide.html";
        const QString inSources = root + "/src/docs/vx20-guide.html";
        QVERIFY(QDir().mkpath(root + "/usr/share/doc/vx20"));
        QVERIFY(QDir().mkpath(root + "/src/docs"));
        struct Case {
            bool installedThere;
            bool sourceThere;
            QString found;
        };
        // The installed guide wins whenever it exists; the source tree's guide is used only
        // without it. When neither exists, the installed path is returned so it can be named.
        const Case cases[] = {
            {true, true, installed},
            {false, true, inSources},
            {false, false, installed},
            {true, false, installed},
        };
        for (const Case& c : cases) {
            QFile::remove(installed);
            QFile::remove(inSources);
            if (c.installedThere) {
                dir_->write("usr/share/doc/vx20/vx20-guide.html", "");
            }
            if (c.sourceThere) {
                dir_->write("src/docs/vx20-guide.html", "");
            }
            // The first argument is a bin folder. Its installed guide is looked for under the
            // sibling share/doc/vx20.
            QCOMPARE(findUserGuide(root + "/usr/bin", root + "/src"), c.found);
        }
        // Run from the build folder, the program finds the guide of its own source tree.
        const QString source = QStringLiteral(VX20_SOURCE_DIR);
        // There is no installed guide under build, so the real file in VX20_SOURCE_DIR/docs must
        // exist for this check to pass.
        QCOMPARE(findUserGuide(root + "/build/bin", source), source + "/docs/vx20-guide.html");
    }

    void aboutClosesWithOkOnly() {
        makeShell(iniWith(dirText() + "/"));
        QCOMPARE(shell_->start({"vx20-gui"}), std::nullopt);
        auto pressed = std::make_shared<QStringList>();
        watchModals(
            [pressed](QWidget* window) {
                // Only the label's first two lines are kept.
                auto* label = window->findChild<QLabel*>(QStringLiteral("1029"));
                *pressed << label->text().section('\n', 0, 1);
                // Escape must leave the box open; only Return closes it.
                QTest::keyClick(window, Qt::Key_Escape);  // stays open
                *pressed << (window->isVisible() ? "open" : "closed");
                QTest::keyClick(window, Qt::Key_Return);
                *pressed << (window->isVisible() ? "open" : "closed");
            },
            stop_);
        // 40003 is the About action in the menu table. It is run directly rather than through a
        // click.
        shell_->runCommand(40003);
        QCOMPARE(*pressed,
                 (QStringList{"Receiver Configuration\nUploader/Downloader", "open", "closed"}));
    }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
