// Whole transfers started from the status dialogs against the box emulator on the other
// side of a pseudo-terminal, as a user would run them: the dialog, its bars and its
// messages at the end; Cancel and the close box while the transfer runs.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "box/box_image.h"
#include "box/box_receiver.h"
#include "box/box_sender.h"
#include "box/box_session.h"
#include "modal_helper.h"
#include "platform/posix/serial_port.h"
#include "port/interruptible_link.h"
#include "port/priorities.h"
#include "support/temp_dir.h"
#include "ui/status_dialog.h"

using namespace vx20;
using namespace vx20::ui;
using vx20::test::answerEveryMessage;
using vx20::test::SeenMessage;

namespace {

// The same rate sets up the program's port in init and reopens the pty in the cancel test, which
// checks that the port was released.
constexpr int baudRate = 115200;
// The same length sets the program's packet length and builds every generated image, so the frames
// the box sends or expects fit the packets the program uses.
constexpr std::uint32_t packetLength = 2048;
// The slice goes to setIdlePump in init, so the dialog's events are handled between slices of each
// wait on the link.
constexpr int idleSliceMs = 20;         // as the program runs its link
// Used twice: as the watchdog bound for a whole transfer and as the bound finishBox gives the box
// to end its side.
constexpr int transferBoundMs = 60000;  // past this the test cancels the transfer
// The cancel test allows this plus one second of slack between pressing Cancel and the transfer
// ending.
constexpr int longestReadMs = 15000;    // the longest single wait of a transfer

// Renders the bar off screen and samples its centre pixel; only called on a bar at its maximum,
// where the centre lies in the filled part, so the pixel shows the bar's fill colour.
QColor filledColour(QProgressBar* bar) {
    const QImage image = bar->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

// QtTest runs init before and cleanup after each private slot, so every test gets a fresh pty,
// port, link, state and dialog owner, and no transfer state carries over between slots.
class GuiTransferTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir_;
    std::unique_ptr<box::BoxSession> box_;  // the box on the pty master, in a thread of its own
    std::unique_ptr<PosixSerialLink> port_;
    std::unique_ptr<InterruptibleLink> link_;  // the program's link stack, pump included
    NoPriorities priorities_;
    Settings settings_;
    // The link is built on this state's cancelRequested, so the watchdog, the Cancel button and
    // the link all act on the same flag.
    std::unique_ptr<TransferState> state_;
    std::unique_ptr<TransferServices> services_;
    std::unique_ptr<QWidget> mainWindow_;
    // The answering timer holds its own copy of this pointer, so the list stays valid for the
    // timer however long it runs.
    std::shared_ptr<QList<SeenMessage>> messages_;
    // Set in cleanup so the answering timer stops itself and deletes itself on its next tick.
    std::shared_ptr<bool> stopAnswering_;

    // The main window is hidden once the dialog opens, so a visible main window after a transfer
    // or Cancel shows the dialog brought it back. A dialog not exposed in time only logs a warning
    // and the test goes on.
    std::unique_ptr<StatusDialog> open(StatusKind kind, const std::string& path) {
        auto dialog = std::make_unique<StatusDialog>(kind, *services_, path, mainWindow_.get());
        mainWindow_->hide();
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get())) {
            qWarning("status dialog not shown");
        }
        return dialog;
    }

    // Presses Transfer; returns when the transfer and the dialog have ended.
    void transfer(StatusDialog& dialog) {
        // The watchdog lives only as long as this call; if the bound passes, it sets the flag the
        // link was built on, so a hung transfer ends as a cancel and the test fails on its checks
        // instead of hanging.
        const box::Watchdog watchdog =
            box_->watch(std::chrono::milliseconds(transferBoundMs), [this] {
                qWarning("transfer took too long: cancelled");
                state_->cancelRequested = 1;
            });
        // Control 1005 is the Transfer button. Single-shot timers that a test arms before this
        // call fire during the click, because the dialog's pump handles events in each idle slice
        // of the link's waits.
        QTest::mouseClick(dialog.control(1005), Qt::LeftButton);
    }

    // Waits for the box that took an upload to end its side (stopping it past the bound):
    // what it received.
    box::ReceiveRecord finishBox() {
        // Run only after the dialog's transfer has returned, so the box thread is given its bound
        // to finish and is not cut off while the program still sends.
        box_->finish(std::chrono::milliseconds(transferBoundMs));
        // A box that recorded nothing yields a default record rather than an empty optional, so
        // the caller can check completed and error either way.
        return box_->received.value_or(box::ReceiveRecord{});
    }

    // The order of the texts is kept, so comparing with a QStringList checks both how many message
    // boxes appeared and in what order.
    QStringList messageTexts() const {
        QStringList texts;
        for (const SeenMessage& message : *messages_) {
            texts << message.text;
        }
        return texts;
    }

  private slots:
    // Order matters: the box opens the pty first because the port name comes from it, and the
    // state exists before the link because the link keeps a reference to its cancel flag. A pty
    // that cannot be opened aborts the whole run through qFatal.
    void init() {
        dir_ = std::make_unique<test::TempDir>();
        box_ = std::make_unique<box::BoxSession>();
        std::string error;
        if (!box_->open(box::BoxSession::PortHold::Held, error)) {
            qFatal("no pseudo-terminal: %s", error.c_str());
        }
        port_ = std::make_unique<PosixSerialLink>();
        settings_ = Settings{};
        settings_.Port = box_->portName();
        settings_.BAUD_RATE = baudRate;
        settings_.SPEED = 1;
        // Matches packetLength in the generated images, so the program does not derive a different
        // length from the baud rate or speed.
        settings_.packetLengthOverride = packetLength;
        state_ = std::make_unique<TransferState>();
        link_ = std::make_unique<InterruptibleLink>(*port_, state_->cancelRequested);
        services_ = std::make_unique<TransferServices>(
            TransferServices{*link_, priorities_, settings_, *state_,
                             [this](MessagePump* pump) { link_->setIdlePump(pump, idleSliceMs); }});
        mainWindow_ = std::make_unique<QWidget>();
        messages_ = std::make_shared<QList<SeenMessage>>();
        stopAnswering_ = std::make_shared<bool>(false);
        // From here on every message box is recorded and answered with OK from a 5 ms timer, so a
        // message at the end of a transfer never blocks the test.
        answerEveryMessage(messages_, stopAnswering_);
    }

    // The answering timer is stopped first and the box thread next; the link goes before the port
    // because it was built on a reference to the port.
    void cleanup() {
        *stopAnswering_ = true;
        box_->stop();
        link_.reset();
        port_.reset();
        box_.reset();
    }

    // Partition counts {1,0,1,1,1} leave the second partition without frames, so both the
    // empty-bar branch and the full-bar branch below are taken.
    void downloadFillsEveryBarAndEndsTheDialog() {
        const box::BoxImage image = box::generatedImage(
            {.counts = {1, 0, 1, 1, 1}, .packetLength = packetLength, .seed = 21});
        // The box is set up to serve before the dialog opens, so it is already waiting when
        // Transfer is pressed.
        box_->serveDownload(image, {});
        const std::string index = dir_->file("box.dat");
        auto dialog = open(StatusKind::Receiving, index);
        // Enter pressed again while the download runs changes nothing.
        QTimer::singleShot(300, dialog.get(), [&dialog] {
            QTest::keyClick(dialog.get(), Qt::Key_Return);
            QTest::keyClick(dialog.get(), Qt::Key_Space);
        });
        transfer(*dialog);

        QCOMPARE(messageTexts(), QStringList{"Transfer Complete"});
        QCOMPARE(state_->cancelRequested.load(), 0);
        QCOMPARE(messages_->front().caption, QStringLiteral("Status"));
        // The message box is parented to the status dialog, not to the hidden main window.
        QCOMPARE(messages_->front().owner, dialog.get());
        QVERIFY(!dialog->isVisible());
        // A result of 1 means the dialog ended as accepted after the completed download.
        QCOMPARE(dialog->result(), 1);
        QVERIFY(mainWindow_->isVisible());
        // The program closes its port when the transfer ends, leaving the pty free.
        QVERIFY(!port_->isOpen());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Receiving Status - Packets lost: 0"));
        QCOMPARE(dialog->controlAs<QLineEdit>(1003)->text(),
                 QStringLiteral("Status: Transfer Complete"));
        for (const PartitionInfo& info : partitionTable) {
            auto* bar = dialog->controlAs<QProgressBar>(info.barId);
            QVERIFY2(bar->isVisibleTo(dialog.get()), info.labelText);
            QCOMPARE(dialog->controlAs<QLineEdit>(info.labelId)->text(),
                     QString::fromUtf8(info.labelText));
            const std::size_t frames = image[info.partition].dataFrameCount();
            if (frames == 0) {
                QCOMPARE(bar->value(), bar->minimum());  // an empty partition: an empty bar
            } else {
                // A partition with frames has a bar whose range equals its frame count, e.g. one
                // frame gives maximum 1, reached when that frame arrives.
                QCOMPARE(bar->maximum(), static_cast<int>(frames));
                QCOMPARE(bar->value(), bar->maximum());
                QCOMPARE(filledColour(bar),
                         QColor(info.barColour.red, info.barColour.green, info.barColour.blue));
            }
            // Each partition is written to its own file, with the path derived from the index
            // path; its bytes must equal the partition's frames joined in order.
            QCOMPARE(box::readWholeFile(box::imagePartitionPath(index, info.partition)),
                     std::optional<box::Bytes>(image[info.partition].joined()));
        }
    }

    // All five partitions have one frame, so every bar could fill; only the ticked ones may.
    void imageSetUploadFillsTheTickedBars() {
        const box::BoxImage image = box::generatedImage(
            {.counts = {1, 1, 1, 1, 1}, .packetLength = packetLength, .seed = 22});
        const std::string index = dir_->file("send.dat");
        std::string error;
        // The upload reads the image set from disk, so it is written under the index path before
        // the dialog opens.
        QVERIFY2(box::writeImageSet(image, index, error), error.c_str());
        box::ReceiverConfig config;
        config.partitions = {true, false, true, true, true};  // Channel Database unticked
        box_->takeUpload(config);
        auto dialog = open(StatusKind::SendingImageSet, index);
        // Tick box 1018 is cleared to match the receiver config, whose Channel Database entry is
        // false, so neither side expects that partition.
        dialog->controlAs<QCheckBox>(1018)->setChecked(false);
        transfer(*dialog);
        const box::ReceiveRecord received = finishBox();

        QCOMPARE(
            messageTexts(),
            QStringList{"Transfer Complete - Do not switch off box until 'BOOT' is displayed"});
        QVERIFY2(received.completed, received.error.c_str());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Sending Status - Packets lost: 0"));
        QVERIFY(!dialog->isVisible());
        QVERIFY(mainWindow_->isVisible());
        // The send options made room for the bars.
        for (int id : {1017, 1018, 1027, 1019, 1020, 1021}) {
            QVERIFY(!dialog->control(id)->isVisibleTo(dialog.get()));
        }
        QVERIFY(dialog->control(1003)->isVisibleTo(dialog.get()));
        for (const PartitionInfo& info : partitionTable) {
            auto* bar = dialog->controlAs<QProgressBar>(info.barId);
            // The unticked partition is never sent, so its bar stays at its minimum and its
            // visibility is not checked.
            if (info.partition == Partition::ChannelDatabase) {
                QCOMPARE(bar->value(), bar->minimum());
                continue;
            }
            QVERIFY2(bar->isVisibleTo(dialog.get()), info.labelText);
            QCOMPARE(bar->value(), bar->maximum());
            // Received partitions are indexed by the Partition value, so each sent partition
            // arrives byte for byte in its own slot.
            QCOMPARE(received.partitions[static_cast<std::size_t>(info.partition)].image.joined(),
                     image[info.partition].joined());
        }
    }

    // Only the third partition, Resource, has a frame; it alone is written as the URT stream.
    void urtUploadFillsTheOneBarAndCountsTheRejectedPacket() {
        const box::BoxImage image = box::generatedImage(
            {.counts = {0, 0, 1, 0, 0}, .packetLength = packetLength, .seed = 24});
        const auto& stream = image[Partition::Resource];
        const std::string urt = dir_->file("stream.urt");
        std::string error;
        QVERIFY2(box::writeUrtFile(stream, urt, error), error.c_str());
        box::ReceiverConfig config;
        // The receiver is told how many frames to expect, here that partition's frame count.
        config.urtCount = static_cast<int>(stream.dataFrameCount());
        config.faults.nakOnce = {0, 5};  // rejected once, sent again
        box_->takeUpload(config);
        // URT mode is set in the shared state before the dialog opens.
        state_->urtMode = 1;
        auto dialog = open(StatusKind::SendingUrt, urt);
        transfer(*dialog);
        const box::ReceiveRecord received = finishBox();

        QVERIFY2(received.completed, received.error.c_str());
        QCOMPARE(received.urt.image.joined(), stream.joined());
        QCOMPARE(
            messageTexts(),
            QStringList{"Transfer Complete - Do not switch off box until 'BOOT' is displayed"});
        // Only the end of the title is checked; the single NAK the box sent counts as one lost
        // packet.
        QVERIFY(dialog->windowTitle().endsWith(QStringLiteral("Packets lost: 1")));
        // In URT mode the single progress bar 1026 is labelled by field 1006.
        QCOMPARE(dialog->controlAs<QLineEdit>(1006)->text(), QStringLiteral("Uploading progress"));
        auto* bar = dialog->controlAs<QProgressBar>(1026);
        QVERIFY(bar->isVisibleTo(dialog.get()));
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!dialog->isVisible());
    }

    // No box side is set up in this test, so each transfer waits for the box until Cancel is
    // pressed. Both kinds run on the same fixture.
    void cancelWhileWaitingForTheBoxEndsWithoutAMessage() {
        for (StatusKind kind : {StatusKind::Receiving, StatusKind::SendingUrt}) {
            const std::string path = dir_->file(kind == StatusKind::Receiving ? "c.dat" : "c.urt");
            if (kind == StatusKind::SendingUrt) {
                // A URT upload needs an existing file; its content is never sent, so any text will
                // do.
                dir_->write("c.urt", "not sent");
            }
            auto dialog = open(kind, path);
            QElapsedTimer clock;
            bool hiddenAtOnce = false;
            bool stoppingSignalled = false;
            // The spy records the dialog's hiddenWhileRunning signal; the check below wants one
            // emission whose first argument is true.
            QSignalSpy stopping(dialog.get(), &StatusDialog::hiddenWhileRunning);
            // At 300 ms the clock starts and Cancel (1004) is clicked. Visibility and the signal
            // are read inside the same timer call, before the transfer can notice Cancel, so they
            // show the dialog hides at once.
            QTimer::singleShot(300, dialog.get(), [&] {
                clock.start();
                QTest::mouseClick(dialog->control(1004), Qt::LeftButton);
                hiddenAtOnce = !dialog->isVisible() && mainWindow_->isVisible();
                stoppingSignalled = stopping.count() == 1 && stopping.front().front().toBool();
            });
            transfer(*dialog);
            // A valid clock proves the timer fired while the transfer was still running.
            QVERIFY(clock.isValid());
            QVERIFY(hiddenAtOnce);
            QVERIFY(stoppingSignalled);
            // The transfer sees Cancel at its next poll, after the read in progress.
            QVERIFY2(clock.elapsed() < longestReadMs + 1000, "the transfer missed Cancel");
            QCOMPARE(messageTexts(), QStringList{});
            QVERIFY(!dialog->isVisible());
            QVERIFY(mainWindow_->isVisible());
            QCOMPARE(state_->cancelRequested.load(), 1);
            // The port is free again.
            QVERIFY(!port_->isOpen());
            // Opening a second link on the same pty name only succeeds with OpenStatus::Ok if the
            // program gave the device back.
            PosixSerialLink again;
            QCOMPARE(again.open(box_->portName(), baudRate), OpenStatus::Ok);
        }
    }

    void closeBoxHidesTheDialogButTheDownloadRunsOn() {
        const box::BoxImage image = box::generatedImage(
            {.counts = {0, 0, 1, 0, 0}, .packetLength = packetLength, .seed = 23});
        // The box thread waits 600 ms before sending, so the close box at 200 ms hits a transfer
        // that is still waiting for data.
        box_->start([&image](SerialLink& boxLink, const std::atomic<bool>* stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            box::BoxSender(image, {}).run(boxLink, stop);
        });
        auto dialog = open(StatusKind::Receiving, dir_->file("closed.dat"));
        bool hiddenWhileRunning = false;
        // Closing at 200 ms must hide the dialog and show the main window while transferRunning
        // still reports the download as active.
        QTimer::singleShot(200, dialog.get(), [&] {
            dialog->close();
            hiddenWhileRunning =
                !dialog->isVisible() && dialog->transferRunning() && mainWindow_->isVisible();
        });
        transfer(*dialog);
        QVERIFY(hiddenWhileRunning);
        // The close box does not set the cancel flag; the download finishes and shows its usual
        // message.
        QCOMPARE(state_->cancelRequested.load(), 0);
        QCOMPARE(messageTexts(), QStringList{"Transfer Complete"});
    }
};

// QTEST_MAIN builds the QApplication the dialogs and timers need and runs every private slot in
// turn.
QTEST_MAIN(GuiTransferTest)
#include "gui_transfer_test.moc"
