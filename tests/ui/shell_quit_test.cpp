// Ending the program while a download waits for the box: the transfer stops without a
// message, the port is freed and every window goes. In a process of its own, since the
// end of the program ends every later event loop of the process too.

#include <QFileDialog>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <memory>

#include "modal_helper.h"
#include "platform/posix/serial_port.h"
#include "port/interruptible_link.h"
#include "port/priorities.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "ui/shell.h"

using namespace vx20;
using namespace vx20::ui;

namespace {
// Slice in milliseconds handed to setIdlePump together with the shell's pump. The timer and clicks
// below can only run if events are handled while the transfer waits on the pty.
constexpr int idleSliceMs = 20;
// Bound for the check after the download click: once the exit click has returned, the unwinding
// may take at most one such wait plus a second.
constexpr int longestReadMs = 15000;  // the longest single wait of a transfer
}  // namespace

// Uses a real pseudo-terminal and a PosixSerialLink rather than the fake link, so that the port
// really is opened, freed and opened again.
class ShellQuitTest : public QObject {
    Q_OBJECT

  private slots:
    // Walks the download as a user would. The file dialog gets the name "quit", the create box
    // gets Yes and the status dialog gets control 1005. Then, 300 ms later, the status dialog is
    // closed and control 1000 of the main dialog is clicked.
    void exitWhileADownloadWaitsEndsEverything() {
        test::TempDir dir;
        test::ScopedWorkingDirectory cwd(dir.path());
        // The pty's port name goes into config.ini as Port, so the real link opens a device that
        // nobody writes to.
        test::PtyPair pty;
        // LastDir is the temporary folder with a trailing slash, so the file dialog opens there.
        dir.write("config.ini",
                  "[OPTIONS]\nLastDir=" + dir.path().string() + "/\nPort=" + pty.portName() + "\n");
        PosixSerialLink port;
        // Wraps the real port the same way the program does. This lets a watched cancel flag cut
        // its waits short.
        InterruptibleLink link(port);  // as the program builds it
        NoPriorities priorities;
        // The fourth argument is called with the shell's MessagePump; the link gets that pump with
        // idleSliceMs.
        Shell shell(link, priorities, workingDirectoryOnly(dir.path().string()),
                    [&link](MessagePump* pump) { link.setIdlePump(pump, idleSliceMs); });
        // Must follow the Shell's construction, since the watched flag lives in the shell's state.
        link.watch(shell.state().cancelRequested);
        // nullopt from start means the program keeps running. The other tests get 0 or 1 back when
        // it has already ended.
        QCOMPARE(shell.start({"vx20-gui"}), std::nullopt);

        // Shared with watchModals. It is set true once the download click returns, so later
        // windows are left alone.
        auto stop = std::make_shared<bool>(false);
        QStringList seen;
        // These four are filled in inside the timer callback and checked only after the download
        // click has returned.
        bool statusHiddenByExit = false;
        bool portWasOpen = false;
        QString runningShown;
        QElapsedTimer sinceExit;
        test::watchModals(
            [&](QWidget* window) {
                seen << window->windowTitle();
                // The name is typed into the dialog's own name field rather than passed to a
                // function, as a user would type it.
                if (auto* files = qobject_cast<QFileDialog*>(window)) {
                    files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                        ->setText(QStringLiteral("quit"));
                    QMetaObject::invokeMethod(files, "accept");
                } else if (auto* box = qobject_cast<QMessageBox*>(window)) {
                    // The chosen file does not exist yet. Yes answers the box that asks whether to
                    // create it.
                    box->button(QMessageBox::Yes)->click();  // create the file
                } else if (auto* status = qobject_cast<StatusDialog*>(window)) {
                    // The user closes the dialog (the download goes on), then ends the
                    // program from the main dialog.
                    QTimer::singleShot(300, status, [&, status] {
                        // Recorded 300 ms into the transfer; it shows the port had been opened by
                        // then.
                        portWasOpen = port.isOpen();
                        status->close();
                        // Read after the status dialog is closed, while the transfer is still
                        // going.
                        runningShown = shell.mainDialog().statusBar()->currentMessage();
                        // This click ends the program while the transfer waits. The callback goes
                        // on once it returns.
                        QTest::mouseClick(shell.mainDialog().control(1000), Qt::LeftButton);
                        // Started after the exit click returns, so it measures only what remains
                        // until the download click below returns.
                        sinceExit.start();
                        // Read right after the exit click. It records that the status dialog is
                        // not shown once the exit is done.
                        statusHiddenByExit = !status->isVisible();
                    });
                    // The timer is set before this click. Its callback then runs from the event
                    // loop while the download that follows is still under way.
                    QTest::mouseClick(status->control(1005), Qt::LeftButton);
                }
            },
            stop);
        // The whole chain of windows runs inside this click. sinceExit being valid right after it
        // proves the timer callback ran before it returned.
        QTest::mouseClick(shell.mainDialog().control(1003), Qt::LeftButton);
        *stop = true;

        // The first two entries are the file dialog and the create box, which share the caption
        // "Please Specify A Filename".
        QCOMPARE(seen, (QStringList{"Please Specify A Filename", "Please Specify A Filename",
                                    "Receiving Status"}));
        QVERIFY(portWasOpen);
        QCOMPARE(runningShown, QStringLiteral("The transfer is still running..."));
        QVERIFY(statusHiddenByExit);
        QVERIFY(sinceExit.isValid());
        QVERIFY(sinceExit.elapsed() < longestReadMs + 1000);
        QVERIFY(shell.quitRequested());
        // A user's exit gives 0, where the config.ini failure gives 1.
        QCOMPARE(shell.exitCode(), 0);
        QVERIFY(!shell.mainDialog().isVisible());
        QVERIFY(!port.isOpen());
        // A new link opening the same pty proves the port was released, and not merely marked
        // closed.
        PosixSerialLink again;
        QCOMPARE(again.open(pty.portName(), 115200), OpenStatus::Ok);
    }

    // Closing the main dialog is enough to end the program with code 0. No transfer or port is
    // involved.
    void closeBoxOfTheMainDialogEndsTheProgram() {
        test::TempDir dir;
        dir.write("config.ini", "[OPTIONS]\nLastDir=/tmp/\n");
        PosixSerialLink link;
        NoPriorities priorities;
        Shell shell(link, priorities, workingDirectoryOnly(dir.path().string()));
        QCOMPARE(shell.start({"vx20-gui"}), std::nullopt);
        shell.mainDialog().close();
        QVERIFY(shell.quitRequested());
        QCOMPARE(shell.exitCode(), 0);
        QVERIFY(!shell.mainDialog().isVisible());
    }
};

QTEST_MAIN(ShellQuitTest)
#include "shell_quit_test.moc"
