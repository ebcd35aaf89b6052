// The Setup dialog: what it shows from config.ini, what OK writes or refuses, what Cancel
// and the close box leave alone; and the serial devices it offers.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "modal_helper.h"
#include "support/temp_dir.h"
#include "ui/serial_devices.h"
#include "ui/setup_dialog.h"

using namespace vx20;
using namespace vx20::ui;
using vx20::test::TempDir;

namespace {

// Every Setup dialog lists these twelve names first and any serial devices after them, so a
// device's entry index is 12 plus its position in the device list.
const QStringList comPorts{"COM1", "COM2", "COM3", "COM4",  "COM5",  "COM6",
                           "COM7", "COM8", "COM9", "COM10", "COM11", "COM12"};

}  // namespace

// Each slot loads settings_ from a config.ini in a fresh temporary directory, and the dialogs read
// from and write to that file.
class SetupDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir_;
    Settings settings_;

    // Every file starts with the [OPTIONS] section and a LastDir line, so the checks below see
    // only the Port and PacketLength lines change. Loading is expected to return 0.
    void writeConfig(const std::string& options) {
        dir_->write("config.ini", "[OPTIONS]\nLastDir=/tmp/\n" + options);
        QCOMPARE(settings_.loadSettings(dir_->path().string()), 0);
    }
    // The raw file text is compared, so the order of keys and the exact line endings are checked
    // too.
    std::string config() const { return dir_->read("config.ini"); }

    // The port list is combo box 1023 and the packet length is the line edit 1008.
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
        // selected is the expected combo index, where -1 means no entry is chosen; length is the
        // field text. For example, Port=com3 selects index 2 and shows COM3, and /dev/ttyUSB0 as
        // the second device is at index 12 + 1 = 13.
        const Case cases[] = {
            {"Port=COM7\nPacketLength=2048\n", {}, 6, "COM7", "2048"},
            {"Port=COM12\n", {}, 11, "COM12", "Err"},  // no PacketLength: "Err"
            {"Port=com3\nPacketLength=512\n", {}, 2, "COM3", "512"},
            {"PacketLength=1\n", {}, 0, "COM1", "1"},  // no Port: COM1
            {"Port=COM13\n", {}, -1, "", "Err"},       // beyond the list
            {"Port=COM3x\n", {}, 2, "COM3", "Err"},    // the digits after "COM" count
            {"Port=LPT1\n", {}, 0, "COM1", "Err"},     // whatever the first three are
            {"Port=COMx\n", {}, -1, "", "Err"},        // no digits: no entry
            {"Port=/dev/ttyUSB0\n", {"/dev/ttyACM0", "/dev/ttyUSB0"}, 13, "/dev/ttyUSB0", "Err"},
            // A path not found on this machine is shown as it stands, whatever its length.
            {"Port=/dev/ttyUSB9\n", {"/dev/ttyUSB0"}, -1, "/dev/ttyUSB9", "Err"},
            {"Port=/dev/pts/17\n", {}, -1, "/dev/pts/17", "Err"},
        };
        for (const Case& c : cases) {
            writeConfig(c.options);
            SetupDialog dialog(settings_, c.devices);
            // The expected list is the twelve COM names followed by the case's devices, in the
            // order they were given.
            QStringList expected = comPorts;
            for (const std::string& device : c.devices) {
                expected << QString::fromStdString(device);
            }
            QStringList listed;
            for (int i = 0; i < ports(dialog)->count(); ++i) {
                listed << ports(dialog)->itemText(i);
            }
            QCOMPARE(listed, expected);
            // The case's options are the failure text, so a failing row names itself.
            QVERIFY2(ports(dialog)->currentIndex() == c.selected, c.options);
            QCOMPARE(ports(dialog)->currentText(), QString::fromUtf8(c.field));
            QCOMPARE(length(dialog)->text(), QString::fromUtf8(c.length));
        }
    }

    // COM12 is stored; picking index 10 (COM11) and OK must write Port before PacketLength, right
    // after LastDir.
    void okWritesPortThenPacketLength() {
        writeConfig("Port=COM12\n");
        SetupDialog dialog(settings_, {});
        dialog.show();
        ports(dialog)->setCurrentIndex(10);
        length(dialog)->setText(QStringLiteral("2048"));
        // Control 1009 is OK.
        QTest::mouseClick(dialog.control(1009), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(settings_.Port, std::string("COM11"));
        QCOMPARE(config(),
                 std::string("[OPTIONS]\nLastDir=/tmp/\nPort=COM11\nPacketLength=2048\n"));
    }

    // COM13 has no entry, so the combo shows no text; OK keeps the stored name instead of writing
    // an empty Port.
    void okWithNothingChosenKeepsTheStoredName() {
        writeConfig("Port=COM13\nPacketLength=2048\n");
        SetupDialog dialog(settings_, {});
        QCOMPARE(ports(dialog)->currentText(), QString());
        QTest::mouseClick(dialog.control(1009), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(settings_.Port, std::string("COM13"));
        QCOMPARE(config(),
                 std::string("[OPTIONS]\nLastDir=/tmp/\nPort=COM13\nPacketLength=2048\n"));
    }

    // What OK does with the typed field texts: writes the port and the packet length, or
    // refuses with a message that says what is allowed, writing nothing and staying open.
    void okTakesTypedValuesOrRefusesThem() {
        struct Case {
            const char* port;     // typed into the port field
            const char* length;   // typed into the packet length field
            const char* written;  // the file's Port and PacketLength lines; null: refused
            const char* message;  // what the refusal says, in part
        };
        // The COM13 refusal names /dev/ttyUSB0 because that is the one device this loop's dialogs
        // are given, so the message lists what may be chosen.
        const Case cases[] = {
            {"/dev/ttyUSB3", "2048", "Port=/dev/ttyUSB3\nPacketLength=2048\n", nullptr},
            {"/tmp/box pty", "2048", "Port=/tmp/box pty\nPacketLength=2048\n", nullptr},
            {"com2", "2048", "Port=COM2\nPacketLength=2048\n", nullptr},
            // Blanks are whatever Qt counts as white space, a no-break space among them.
            {"\u00a0com3\t", "512\u00a0", "Port=COM3\nPacketLength=512\n", nullptr},
            {"COM12", "2048", "Port=COM12\nPacketLength=2048\n", nullptr},
            {"LPT1", "2048", nullptr, "COM1 to COM12"},
            {"COM13", "2048", nullptr, "/dev/ttyUSB0"},
            {"ttyUSB0", "2048", nullptr, "COM1 to COM12"},
            // PacketLength: 1 to 2979, the most a packet buffer holds.
            {"COM1", "1", "Port=COM1\nPacketLength=1\n", nullptr},
            {"COM1", "2979", "Port=COM1\nPacketLength=2979\n", nullptr},
            {"COM1", "0", nullptr, "from 1 to 2979"},
            {"COM1", "2980", nullptr, "from 1 to 2979"},
            {"COM1", "abc", nullptr, "from 1 to 2979"},
            {"COM1", "", nullptr, "from 1 to 2979"},
            {"COM1", "Err", nullptr, "from 1 to 2979"},
            {"COM1", "-1", nullptr, "from 1 to 2979"},
        };
        for (const Case& c : cases) {
            const QString where = QStringLiteral("%1 / %2").arg(c.port, c.length);
            // Each row starts from Port=COM5 and PacketLength=512, so a refusal can be checked
            // against an unchanged file and an unchanged Port.
            writeConfig("Port=COM5\nPacketLength=512\n");
            const std::string before = config();
            SetupDialog dialog(settings_, {"/dev/ttyUSB0"});
            dialog.show();
            ports(dialog)->setEditText(QString::fromUtf8(c.port));
            length(dialog)->setText(QString::fromUtf8(c.length));
            auto seen = std::make_shared<test::SeenMessage>();
            if (c.written == nullptr) {
                // A refusal opens a modal box, and the click below does not return until that box
                // is closed; the answering timer closes it from inside the box's own event loop.
                test::answerMessage(seen);
            }
            QTest::mouseClick(dialog.control(1009), Qt::LeftButton);
            if (c.written != nullptr) {
                QVERIFY2(!dialog.isVisible(), qPrintable(where));
                QCOMPARE(config(), "[OPTIONS]\nLastDir=/tmp/\n" + std::string(c.written));
                // The expected Port is the first written line without its 5-character "Port="
                // prefix, e.g. "Port=COM2" gives "COM2".
                QCOMPARE(QString::fromStdString(settings_.Port),
                         QString::fromUtf8(c.written).section('\n', 0, 0).mid(5));
            } else {
                // The answering timer fills seen a moment later, so this check polls until the
                // text arrives.
                QTRY_VERIFY2(!seen->text.isEmpty(), qPrintable(where));
                QVERIFY2(seen->text.contains(QString::fromUtf8(c.message)), qPrintable(seen->text));
                QCOMPARE(seen->icon, QMessageBox::Warning);
                QVERIFY2(dialog.isVisible(), qPrintable(where));
                QCOMPARE(config(), before);
                QCOMPARE(settings_.Port, std::string("COM5"));
            }
        }
    }

    // A device with a stable name is listed by that name and the device it points at;
    // choosing it, by the list or by typing its entry, writes the path.
    void byIdDevicesAreListedByNameAndWrittenByPath() {
        namespace fs = std::filesystem;
        // A fake device tree: ttyUSB0 exists and one by-id link resolves to it; the second link
        // points at ttyUSB7, which is never created.
        const fs::path byId = dir_->path() / "dev" / "serial" / "by-id";
        fs::create_directories(byId);
        dir_->write("dev/ttyUSB0", "");
        const fs::path stable = byId / "usb-FTDI_FT232R_A50285BI-if00-port0";
        fs::create_symlink("../../ttyUSB0", stable);
        const fs::path dangling = byId / "usb-gone-port0";
        fs::create_symlink("../../ttyUSB7", dangling);
        const std::vector<std::string> devices{stable.string(), dangling.string(), "/dev/ttyACM0"};

        writeConfig("Port=" + stable.string() + "\nPacketLength=2048\n");
        SetupDialog dialog(settings_, devices);
        // 15 entries: the twelve COM names plus the three devices.
        QCOMPARE(ports(dialog)->count(), 15);
        // A link that resolves shows its name with the target's base name in brackets; the
        // dangling link shows its name alone, and a plain path is shown unchanged.
        QCOMPARE(ports(dialog)->itemText(12),
                 QStringLiteral("usb-FTDI_FT232R_A50285BI-if00-port0 (ttyUSB0)"));
        QCOMPARE(ports(dialog)->itemText(13), QStringLiteral("usb-gone-port0"));
        QCOMPARE(ports(dialog)->itemText(14), QStringLiteral("/dev/ttyACM0"));
        // The stored path selects its entry.
        QCOMPARE(ports(dialog)->currentIndex(), 12);

        const auto expect = [](const fs::path& port) {
            return "[OPTIONS]\nLastDir=/tmp/\nPort=" + port.string() + "\nPacketLength=2048\n";
        };
        // OK with no change writes the link's full path, not the text shown in the list.
        QTest::mouseClick(dialog.control(1009), Qt::LeftButton);
        QCOMPARE(config(), expect(stable));

        SetupDialog typed(settings_, devices);
        typed.show();
        // After choosing COM1, typing the dangling link's entry text must map back to its full
        // path when OK is pressed.
        ports(typed)->setCurrentIndex(0);
        ports(typed)->setEditText(QStringLiteral("usb-gone-port0"));
        QTest::mouseClick(typed.control(1009), Qt::LeftButton);
        QVERIFY(!typed.isVisible());
        QCOMPARE(config(), expect(dangling));
        QCOMPARE(settings_.Port, dangling.string());
    }

    // Return right after the dialog is exposed, with no focus moved, must accept it.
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
        // The field holds "100"; the first 7 makes "1007", and the 4-character limit drops the
        // second.
        QTest::keyClicks(length(again), QStringLiteral("77"));
        QTest::keyClick(length(again), Qt::Key_Return);
        QVERIFY(!again.isVisible());
        // Read back from the stored config through a copy of the settings, which shows OK wrote
        // the field's text.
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
            // The file is left as it was edited by hand, and settings_.Port reads COM5 from it
            // rather than the COM2 loaded at first, although nothing was written.
            QCOMPARE(config(), edited);
            QCOMPARE(settings_.Port, std::string("COM5"));
        }
        // Without this the checks above could pass on a file the edit never changed.
        QVERIFY(before != edited);
    }

    // findSerialDevices is given a fake /dev root and a fake /sys root, so the result depends only
    // on the files made here.
    void serialDevicesByIdFirstThenAdaptersWithADevice() {
        namespace fs = std::filesystem;
        const fs::path root = dir_->path() / "dev";
        fs::create_directories(root / "serial" / "by-id");
        // ttyUSB10 sits next to ttyUSB1 and ttyUSB2 so the listing order can be checked; ttyS0 is
        // never expected in the result.
        for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0"}) {
            dir_->write("dev/" + std::string(name), "");
        }
        // ttyUSB1 can be reached by a by-id link, so it is listed once, under the link's path, and
        // not again as ttyUSB1.
        fs::create_symlink("../../ttyUSB1", root / "serial" / "by-id" / "usb-FTDI_FT232R-if00");
        // The device tree knows ttyUSB2 but no driver behind it: an adapter gone.
        const fs::path sys = dir_->path() / "sys";
        fs::create_directories(sys / "class" / "tty" / "ttyUSB2");
        // Expected order: the by-id link first, then the USB adapters, then the ACM one. ttyUSB2,
        // which has a tree entry but no driver, and ttyS0 are not listed.
        const std::vector<std::string> expected = {
            (root / "serial" / "by-id" / "usb-FTDI_FT232R-if00").string(),
            (root / "ttyUSB0").string(),
            (root / "ttyUSB10").string(),
            (root / "ttyACM0").string(),
        };
        QCOMPARE(findSerialDevices(root.string(), sys.string()), expected);
        // A /dev root that does not exist gives an empty list, not an error.
        QVERIFY(findSerialDevices((dir_->path() / "nothing").string(), sys.string()).empty());
    }
};

// QTEST_MAIN creates the QApplication the dialogs need and runs every private slot, each after
// init.
QTEST_MAIN(SetupDialogTest)
#include "setup_dialog_test.moc"
