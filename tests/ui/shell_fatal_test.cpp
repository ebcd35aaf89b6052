// config.ini gone while the program runs: the next file command says so and the program
// ends. In a process of its own, since the end of the program ends every later event loop.

#include <QTest>
#include <filesystem>

#include "modal_helper.h"
#include "port/priorities.h"
#include "support/fake_serial_link.h"
#include "support/temp_dir.h"
#include "ui/shell.h"

using namespace vx20;
using namespace vx20::ui;

class ShellFatalTest : public QObject {
    Q_OBJECT

  private slots:
    void settingsGoneEndsTheProgramAtTheNextFileCommand() {
        test::TempDir dir;
        dir.write("config.ini", "[OPTIONS]\nLastDir=/tmp/\n");
        test::FakeSerialLink link;
        NoPriorities priorities;
        Shell shell(link, priorities, workingDirectoryOnly(dir.path().string()));
        QCOMPARE(shell.start({"vx20-gui"}), std::nullopt);
        std::filesystem::remove(dir.file("config.ini"));

        auto stop = std::make_shared<bool>(false);
        auto seen = std::make_shared<QList<test::SeenMessage>>();
        test::answerEveryMessage(seen, stop);
        QTest::mouseClick(shell.mainDialog().control(1003), Qt::LeftButton);
        *stop = true;

        QCOMPARE(seen->size(), 1);
        QCOMPARE(seen->front().text, QStringLiteral("Could not open config.ini"));
        QCOMPARE(seen->front().caption, QStringLiteral("Fatal Error"));
        QCOMPARE(seen->front().icon, QMessageBox::Critical);
        QCOMPARE(seen->front().owner, nullptr);
        QVERIFY(shell.quitRequested());
        QCOMPARE(shell.exitCode(), 1);
        QCOMPARE(link.openCount(), 0);
        QVERIFY(!std::filesystem::exists(dir.file("config.ini")));  // not made again
    }
};

QTEST_MAIN(ShellFatalTest)
#include "shell_fatal_test.moc"
