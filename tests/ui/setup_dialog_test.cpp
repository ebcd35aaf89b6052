// The Setup dialog: what it shows from config.ini, what OK writes, what Cancel and the
// close box leave alone; and the serial devices it offers.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "support/temp_dir.h"
#include "ui/serial_devices.h"
#include "ui/setup_dialog.h"

using namespace vx20;
using namespace vx20::ui;
using vx20::test::TempDir;

namespace {

const QStringList comPorts{"COM1", "COM2", "COM3", "COM4",  "COM5",  "COM6",
                           "COM7", "COM8", "COM9", "COM10", "COM11", "COM12"};

}  // namespace

class SetupDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir_;
    Settings settings_;

    void writeConfig(const std::string& options) {
        dir_->write("config.ini", "[OPTIONS]\nLastDir=/tmp/\n" + options);
        QCOMPARE(settings_.loadSettings(dir_->path().string()), 0);
    }
    std::string config() const { return dir_->read("config.ini"); }

    static QComboBox* ports(SetupDialog& dialog) { return dialog.controlAs<QComboBox>(1023); }
    static QLineEdit* length(SetupDialog& dialog) { return dialog.controlAs<QLineEdit>(1008); }

  private slots:
    void init() {
        dir_ = std::make_unique<TempDir>();
        settings_ = Settings{};
    }

    void showsTheStoredValues() {
        struct Case {
            const char* options;
            std::vector<std::string> devices;
            int selected;
            const char* field;
            const char* length;
        };
        const Case cases[] = {
            {"Port=COM7\nPacketLength=2048\n", {}, 6, "COM7", "2048"},
            {"Port=COM12\n", {}, 11, "COM12", "Err"},  // no PacketLength: "Err"
            {"Port=com3\nPacketLength=512\n", {}, 2, "COM3", "512"},
            {"PacketLength=1\n", {}, 0, "COM1", "1"},  // no Port: COM1
            {"Port=COM13\n", {}, -1, "", "Err"},       // beyond the list
            {"Port=LPT1\n", {}, -1, "", "Err"},        // not a port name at all
            {"Port=/dev/ttyUSB0\n", {"/dev/ttyACM0", "/dev/ttyUSB0"}, 13, "/dev/ttyUSB0", "Err"},
            {"Port=/dev/ttyUSB9\n", {"/dev/ttyUSB0"}, -1, "", "Err"},  // gone since
        };
        for (const Case& c : cases) {
            writeConfig(c.options);
            SetupDialog dialog(settings_, c.devices);
            QStringList expected = comPorts;
            for (const std::string& device : c.devices) {
                expected << QString::fromStdString(device);
            }
            QStringList listed;
            for (int i = 0; i < ports(dialog)->count(); ++i) {
                listed << ports(dialog)->itemText(i);
            }
            QCOMPARE(listed, expected);
            QVERIFY2(ports(dialog)->currentIndex() == c.selected, c.options);
            QCOMPARE(ports(dialog)->currentText(), QString::fromUtf8(c.field));
            QCOMPARE(length(dialog)->text(), QString::fromUtf8(c.length));
        }
    }

    void okWritesPortThenPacketLength() {
        writeConfig("Port=COM12\n");
        SetupDialog dialog(settings_, {});
        dialog.show();
        ports(dialog)->setCurrentIndex(10);
        length(dialog)->setText(QStringLiteral("2048"));
        QTest::mouseClick(dialog.control(1009), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(settings_.Port, std::string("COM11"));
        QCOMPARE(config(),
                 std::string("[OPTIONS]\nLastDir=/tmp/\nPort=COM11\nPacketLength=2048\n"));
    }

    void okKeepsAnUnlistedPortAndStoresTheFieldUnchecked() {
        writeConfig("Port=LPT1\nPacketLength=2048\n");
        SetupDialog dialog(settings_, {});
        length(dialog)->clear();
        ports(dialog)->setEditText(QStringLiteral("COM2"));  // typed text is not a choice
        QTest::mouseClick(dialog.control(1009), Qt::LeftButton);
        QCOMPARE(settings_.Port, std::string("LPT1"));
        QCOMPARE(config(), std::string("[OPTIONS]\nLastDir=/tmp/\nPort=LPT1\nPacketLength=\n"));
        QCOMPARE(settings_.packetLength(), 0u);
    }

    void enterRightAfterOpeningPressesOk() {
        writeConfig("Port=COM2\nPacketLength=100\n");
        SetupDialog dialog(settings_, {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Return);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // Enter in the packet length field presses OK too; the field takes 4 characters.
        SetupDialog again(settings_, {});
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        length(again)->setFocus();
        QTest::keyClicks(length(again), QStringLiteral("77"));
        QTest::keyClick(length(again), Qt::Key_Return);
        QVERIFY(!again.isVisible());
        QCOMPARE(Settings(settings_).readText("PacketLength", "", 10), std::string("1007"));
    }

    void cancelAndCloseBoxWriteNothing() {
        writeConfig("Port=COM2\nPacketLength=100\n");
        const std::string before = config();
        // The file was edited by hand since the start: the new port counts all the same.
        dir_->write("config.ini", "[OPTIONS]\nLastDir=/tmp/\nPort=COM5\nPacketLength=100\n");
        const std::string edited = config();
        for (bool useCloseBox : {false, true}) {
            SetupDialog dialog(settings_, {});
            dialog.show();
            ports(dialog)->setCurrentIndex(0);
            length(dialog)->setText(QStringLiteral("9"));
            if (useCloseBox) {
                dialog.close();
            } else {
                QTest::mouseClick(dialog.control(1010), Qt::LeftButton);
            }
            QVERIFY(!dialog.isVisible());
            QCOMPARE(config(), edited);
            QCOMPARE(settings_.Port, std::string("COM5"));
        }
        QVERIFY(before != edited);
    }

    void serialDevicesByIdFirstThenAdapters() {
        namespace fs = std::filesystem;
        const fs::path root = dir_->path() / "dev";
        fs::create_directories(root / "serial" / "by-id");
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0"}) {
            dir_->write("dev/" + std::string(name), "");
        }
        fs::create_symlink("../../ttyUSB1", root / "serial" / "by-id" / "usb-FTDI_FT232R-if00");
        const std::vector<std::string> expected = {
            (root / "serial" / "by-id" / "usb-FTDI_FT232R-if00").string(),
            (root / "ttyUSB0").string(),
            (root / "ttyUSB2").string(),
            (root / "ttyUSB10").string(),
            (root / "ttyACM0").string(),
        };
        QCOMPARE(findSerialDevices(root.string()), expected);
        QVERIFY(findSerialDevices((dir_->path() / "nothing").string()).empty());
    }
};

QTEST_MAIN(SetupDialogTest)
#include "setup_dialog_test.moc"
