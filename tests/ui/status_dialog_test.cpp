// The status dialogs before and around a transfer, and the dialog as the transfer's
// window: what each TransferWindow call leaves on the screen.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "modal_helper.h"
#include "port/priorities.h"
#include "settings/settings.h"
#include "support/fake_serial_link.h"
#include "ui/status_dialog.h"

using namespace vx20;
using namespace vx20::ui;
using vx20::test::answerEveryMessage;
using vx20::test::answerMessage;
using vx20::test::SeenMessage;

namespace {

// The ids of the five option check boxes of an image-set upload dialog; two tests depend on all
// five being ticked whenever such a dialog opens.
constexpr int sendOptions[] = {1017, 1018, 1027, 1019, 1020};

// The colour painted in the middle of a bar's filled part.
QColor filledColour(QProgressBar* bar) {
    // grab() renders the bar into an image, so the reading depends only on what the bar paints.
    // The centre pixel is inside the filled part only when the bar is at least half full; where
    // this is called, the bar is full at 4080 of 4080.
    const QImage image = bar->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

// Every test builds its dialogs on the members below, which init() replaces before each test. The
// dialogs are parented to a plain QWidget used as the main window.
class StatusDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::FakeSerialLink> link_;
    NoPriorities priorities_;
    Settings settings_;
    std::unique_ptr<TransferState> state_;
    // Built from references to link_, priorities_, settings_ and state_, so init() rebuilds it
    // after replacing link_ and state_.
    std::unique_ptr<TransferServices> services_;
    std::unique_ptr<QWidget> mainWindow_;

    // Waits until the dialog is exposed, so that isVisible() and the mouse clicks in the tests act
    // on a shown window. A dialog that never appears only logs a warning, and the test's own
    // checks must catch it.
    std::unique_ptr<StatusDialog> open(StatusKind kind, const char* path = "/tmp/none.dat") {
        auto dialog = std::make_unique<StatusDialog>(kind, *services_, path, mainWindow_.get());
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) {
            qWarning("dialog not shown");
        }
        return dialog;
    }

  private slots:
    // A new link per test keeps openCount() at zero until that test's own transfer. The main
    // window is created but not shown.
    void init() {
        link_ = std::make_unique<test::FakeSerialLink>();
        // Every transfer that gets as far as the port stops there.
        link_->openResult = OpenStatus::CannotOpen;
        state_ = std::make_unique<TransferState>();
        services_ = std::make_unique<TransferServices>(
            TransferServices{*link_, priorities_, settings_, *state_, {}});
        mainWindow_ = std::make_unique<QWidget>();
    }

    // With no option ticked, Transfer refuses with a warning owned by the dialog and leaves the
    // dialog open. Ticking any one option is enough for Transfer to start the upload.
    void nothingToDoWithEveryOptionUnticked() {
        auto dialog = open(StatusKind::SendingImageSet);
        for (int id : sendOptions) {
            QVERIFY(dialog->isOptionTicked(id));  // all ticked at the start
            dialog->controlAs<QCheckBox>(id)->setChecked(false);
        }
        // The handler is set before the click, because the click returns only once the modal
        // message has been answered.
        auto seen = std::make_shared<SeenMessage>();
        answerMessage(seen);
        auto* transfer = dialog->controlAs<QPushButton>(1005);
        QTest::mouseClick(transfer, Qt::LeftButton);
        QCOMPARE(seen->text, QStringLiteral("Nothing to do!"));
        QCOMPARE(seen->caption, QStringLiteral("Upload"));
        QCOMPARE(seen->icon, QMessageBox::Warning);
        QCOMPARE(seen->owner, dialog.get());
        QVERIFY(dialog->isVisible());
        QVERIFY(transfer->isEnabled());
        // An open count of zero shows that the refusal comes before any attempt at the port.
        QCOMPARE(link_->openCount(), 0);

        // One option ticked: Transfer now starts the upload, which ends at the port.
        dialog->controlAs<QCheckBox>(1027)->setChecked(true);
        // The upload may show several messages on its way to a port that cannot be opened. Each
        // one is recorded and answered until stop is set after the click returns.
        auto messages = std::make_shared<QList<SeenMessage>>();
        auto stop = std::make_shared<bool>(false);
        answerEveryMessage(messages, stop);
        QTest::mouseClick(transfer, Qt::LeftButton);
        *stop = true;
        QVERIFY(!messages->isEmpty());
        for (const SeenMessage& message : *messages) {
            QVERIFY(message.text != QStringLiteral("Nothing to do!"));
        }
        // Even though the upload failed at the port, the dialog is closed and Transfer stays
        // disabled.
        QVERIFY(!dialog->isVisible());
        QVERIFY(!transfer->isEnabled());
    }

    void cancelBeforeTransferTouchesNoPort() {
        for (StatusKind kind :
             {StatusKind::Receiving, StatusKind::SendingImageSet, StatusKind::SendingUrt}) {
            state_->cancelRequested = 1;  // left over from an earlier cancelled transfer
            // The window is hidden first, so that the later check shows Cancel brings the main
            // window back.
            mainWindow_->hide();
            auto dialog = open(kind);
            // Opening the dialog clears the request left over from an earlier transfer.
            QCOMPARE(state_->cancelRequested.load(), 0);
            // Clicking 1004 sets the request and closes the dialog with result 0, and no port is
            // opened.
            QTest::mouseClick(dialog->control(1004), Qt::LeftButton);
            QCOMPARE(state_->cancelRequested.load(), 1);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), 0);
            QVERIFY(mainWindow_->isVisible());
            QCOMPARE(link_->openCount(), 0);
        }
    }

    // Unlike 1004, the close box leaves cancelRequested at 0, yet it still brings the main window
    // back.
    void closeBoxBeforeTransferLeavesCancelAlone() {
        mainWindow_->hide();
        auto dialog = open(StatusKind::Receiving);
        dialog->close();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(state_->cancelRequested.load(), 0);
        QVERIFY(mainWindow_->isVisible());
        QCOMPARE(link_->openCount(), 0);
    }

    // For every kind, Return acts as Transfer. The transfer runs and fails at the port, and the
    // dialog ends with result 1, not the 0 of a cancel.
    void enterStartsTheTransferAndTheDialogEndsWithIt() {
        for (StatusKind kind :
             {StatusKind::Receiving, StatusKind::SendingImageSet, StatusKind::SendingUrt}) {
            auto dialog = open(kind);
            auto messages = std::make_shared<QList<SeenMessage>>();
            auto stop = std::make_shared<bool>(false);
            answerEveryMessage(messages, stop);
            QTest::keyClick(dialog.get(), Qt::Key_Return);
            *stop = true;
            QVERIFY(!messages->isEmpty());
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), 1);
        }
    }

    void barsKeepRangePositionAndColour() {
        auto dialog = open(StatusKind::Receiving);
        auto* bar = dialog->controlAs<QProgressBar>(1007);
        dialog->setBarColour(1007, Rgb{20, 20, 50});
        dialog->setBarRange(1007, 0, 4080);
        dialog->showControl(1007, true);
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 4080);  // a range past 16 bits is kept whole

        struct Step {
            const char* what;
            std::function<void()> call;
            int position;
        };
        // The expected positions trace the clamping: 10, then 10+5=15, then 15+5000 held at 4080,
        // then 4080-80=4000, then -5 held at 0, then 9999 held at 4080.
        const Step steps[] = {
            {"set", [&] { dialog->setBarPosition(1007, 10); }, 10},
            {"step", [&] { dialog->stepBar(1007, 5); }, 15},
            {"step past the end", [&] { dialog->stepBar(1007, 5000); }, 4080},
            {"step back", [&] { dialog->stepBar(1007, -80); }, 4000},
            {"set below the start", [&] { dialog->setBarPosition(1007, -5); }, 0},
            {"set past the end", [&] { dialog->setBarPosition(1007, 9999); }, 4080},
        };
        for (const Step& step : steps) {
            step.call();
            // The step's name goes into the failure message, so a failure shows which call broke
            // the clamping.
            QVERIFY2(bar->value() == step.position, step.what);
        }
        // The colour is read from the painted pixels, so it must actually be drawn and not only
        // stored. Setting it again must repaint the bar.
        QCOMPARE(filledColour(bar), QColor(20, 20, 50));
        dialog->setBarColour(1007, Rgb{20, 20, 255});
        QCOMPARE(filledColour(bar), QColor(20, 20, 255));

        // A new range keeps the position inside it; an empty range shows an empty bar.
        dialog->setBarRange(1007, 0, 100);
        // Position 4080 is brought down to the new maximum of 100.
        QCOMPARE(bar->value(), 100);
        dialog->setBarRange(1007, 0, 0);
        QCOMPARE(bar->value(), 0);
        // A QProgressBar whose minimum and maximum are both 0 draws its busy indicator, so the
        // empty range must still be shown with a maximum above the minimum.
        QVERIFY(bar->maximum() > bar->minimum());  // not the busy animation
    }

    void linesTitleLabelsAndControls() {
        auto dialog = open(StatusKind::Receiving);
        dialog->setStatusLine("Status: Receiving Flash Database");
        QCOMPARE(dialog->controlAs<QLineEdit>(1003)->text(),
                 QStringLiteral("Status: Receiving Flash Database"));
        dialog->setTitle("Packets lost: 3");
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Packets lost: 3"));

        // This fills the five label fields checked below, which are given by id with the text each
        // must hold.
        dialog->writePartitionLabels();
        const std::pair<int, const char*> labels[] = {{1011, "Flash Data"},
                                                      {1012, "Channel Database"},
                                                      {1016, "Resource"},
                                                      {1013, "Eeprom Data"},
                                                      {1014, "Application Software"}};
        for (const auto& [id, text] : labels) {
            QCOMPARE(dialog->controlAs<QLineEdit>(id)->text(), QString::fromUtf8(text));
        }
        dialog->showControl(1011, false);
        QVERIFY(!dialog->control(1011)->isVisible());
        // Resizing changes only the width and height: the second resize must leave the position as
        // the first one left it.
        dialog->resizeControl(1003, 120, 17);
        QCOMPARE(dialog->control(1003)->size(), QSize(120, 17));
        const QPoint before = dialog->control(1003)->pos();
        dialog->resizeControl(1003, 90, 15);
        QCOMPARE(dialog->control(1003)->pos(), before);

        auto urt = open(StatusKind::SendingUrt);
        urt->setInfoLine("Uploading progress");
        QCOMPARE(urt->controlAs<QLineEdit>(1006)->text(), QStringLiteral("Uploading progress"));
    }

    void optionsTickedAsTheUserLeftThem() {
        auto dialog = open(StatusKind::SendingImageSet);
        // A real mouse click unticks 1027 alone, so the other four must still be ticked.
        QTest::mouseClick(dialog->control(1027), Qt::LeftButton);
        for (int id : sendOptions) {
            QCOMPARE(dialog->isOptionTicked(id), id != 1027);
        }
        // The next upload's dialog starts with all five ticked again.
        auto next = open(StatusKind::SendingImageSet);
        for (int id : sendOptions) {
            QVERIFY(next->isOptionTicked(id));
        }
    }

    void messagesGoToTheirOwner() {
        auto dialog = open(StatusKind::Receiving);
        struct Case {
            MessageOwner owner;
            MessageIcon icon;
            QWidget* expectedOwner;
            QMessageBox::Icon expectedIcon;
        };
        // The owner picks the parent of the box: the status dialog, the main window, or no parent
        // at all (nullptr). Each icon maps to the Qt icon of the same meaning, and None maps to
        // NoIcon.
        const Case cases[] = {
            {MessageOwner::StatusDialog, MessageIcon::Error, dialog.get(), QMessageBox::Critical},
            {MessageOwner::MainWindow, MessageIcon::Error, mainWindow_.get(),
             QMessageBox::Critical},
            {MessageOwner::None, MessageIcon::Warning, nullptr, QMessageBox::Warning},
            {MessageOwner::StatusDialog, MessageIcon::None, dialog.get(), QMessageBox::NoIcon},
        };
        for (const Case& c : cases) {
            // Each case gets a new record, so no case can pass on an earlier case's message.
            auto seen = std::make_shared<SeenMessage>();
            answerMessage(seen);
            dialog->showMessage("Transfer Complete", "Status", c.icon, c.owner);
            QCOMPARE(seen->text, QStringLiteral("Transfer Complete"));
            QCOMPARE(seen->caption, QStringLiteral("Status"));
            QCOMPARE(seen->owner, c.expectedOwner);
            QCOMPARE(seen->icon, c.expectedIcon);
        }
    }

    void pumpAndPauseLetTheDialogRun() {
        auto dialog = open(StatusKind::Receiving);
        bool ran = false;
        // A zero-delay timer fires only when events are processed, so ran shows that
        // pumpOneMessage ran the event loop.
        QTimer::singleShot(0, [&ran] { ran = true; });
        dialog->pumpOneMessage();
        QVERIFY(ran);

        int ticks = 0;
        // A 5 ms ticker over a 60 ms pause would tick about twelve times. Asking for only 3 ticks
        // and 55 ms leaves room for a slow machine, yet still shows that events ran during the
        // pause instead of being blocked by a plain sleep.
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(5);
        QElapsedTimer clock;
        clock.start();
        dialog->pauseForAnimation(60);
        QVERIFY(clock.elapsed() >= 55);
        QVERIFY(ticks >= 3);
    }
};

// Creates the application and runs every private slot as a test, calling init() before each one.
QTEST_MAIN(StatusDialogTest)
#include "status_dialog_test.moc"
