#include "ui/setup_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <filesystem>
#include <system_error>

#include "dialogs/dialog_tables.h"
#include "dialogs/settings_texts.h"
#include "dialogs/setup_rules.h"
#include "ui/serial_devices.h"

namespace vx20::ui {
namespace {

constexpr int comPortCount = 12;                    // COM1 .. COM12
constexpr std::size_t packetLengthLength = 4;       // "2979": the longest length has 4 digits
constexpr qsizetype comPrefixLength = 3;            // "COM": the port number follows it
constexpr const char* packetLengthMissing = "Err";  // what PacketLength reads as when unset
constexpr int pathRole = Qt::UserRole;              // a device entry's path, the value written

// The serial devices of this machine, full paths.
std::vector<std::string> devicesOfThisMachine() {
    return findSerialDevices();
}

// How a device is listed: a stable name in serial/by-id as that name with the device it
// points to, "usb-FTDI_...-port0 (ttyUSB0)"; any other device as its path.
QString deviceLabel(const std::string& device) {
    namespace fs = std::filesystem;
    const fs::path path(device);
    const fs::path folder = path.parent_path();
    if (folder.filename() != "by-id" || folder.parent_path().filename() != "serial") {
        return QFile::decodeName(device.c_str());
    }
    const QString name = QFile::decodeName(path.filename().c_str());
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    if (error) {
        return name;
    }
    return QStringLiteral("%1 (%2)").arg(name, QFile::decodeName(target.filename().c_str()));
}

// The list entry that a stored port name selects: a device path by its entry's path; any
// other name by the decimal digits after its first three characters, n picking "COMn"
// ("COM3x" and "com3" pick COM3). -1 when none does.
int entryForStoredPort(const std::string& port, const QComboBox& list) {
    const QString name = QFile::decodeName(port.c_str());
    if (port.find('/') != std::string::npos) {
        return list.findData(name, pathRole, Qt::MatchExactly);
    }
    qsizetype end = comPrefixLength;
    while (end < name.size() && name.at(end).isDigit() && name.at(end).unicode() < 128) {
        ++end;
    }
    bool isNumber = false;
    const int number = name.mid(comPrefixLength, end - comPrefixLength).toInt(&isNumber);
    return isNumber && number >= 1 && number <= comPortCount ? number - 1 : -1;
}

// A field's text read as Qt reads it: blanks are whatever Qt counts as white space, and
// letter case is folded for every script, not only for A to Z.
std::string trimmedAsQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .trimmed()
        .toStdString();
}

bool sameAsQtIgnoringCase(std::string_view a, std::string_view b) {
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())),
                        Qt::CaseInsensitive) == 0;
}

constexpr FieldReading qtReading{trimmedAsQt, sameAsQtIgnoringCase};

// The value a list entry writes: a device's path, else its text.
QString valueOf(const QComboBox& list, int entry) {
    const QVariant path = list.itemData(entry, pathRole);
    return path.isValid() ? path.toString() : list.itemText(entry);
}

}  // namespace

SetupDialog::SetupDialog(Settings& settings) : SetupDialog(settings, devicesOfThisMachine()) {}

SetupDialog::SetupDialog(Settings& settings, const std::vector<std::string>& devices)
    : ResourceDialog(setupDialogTable), settings_(settings) {
    auto* ports = controlAs<QComboBox>(dialogId::portCombo);
    for (int number = 1; number <= comPortCount; ++number) {
        ports->addItem(QStringLiteral("COM%1").arg(number));
    }
    for (const std::string& device : devices) {
        const QString path = QFile::decodeName(device.c_str());
        ports->addItem(deviceLabel(device), path);
        ports->setItemData(ports->count() - 1, path, Qt::ToolTipRole);
    }
    // The dropped list is as wide as its longest entry, however narrow the field.
    ports->view()->setMinimumWidth(ports->view()->sizeHintForColumn(0) +
                                   ports->view()->verticalScrollBar()->sizeHint().width());

    const std::string packetLength =
        settings_.readText("PacketLength", packetLengthMissing, packetLengthLength);
    // A port changed in the file since the start takes effect now, even on Cancel.
    const std::string port = portValueKept(settings_.readText("Port", "COM1", std::string::npos));
    settings_.Port = port;

    const int entry = entryForStoredPort(port, *ports);
    ports->setCurrentIndex(entry);
    if (entry < 0) {
        // A device path not found on this machine (unplugged, a pseudo-terminal) is shown
        // as it stands; a name that selects nothing leaves the field empty.
        const bool isPath = port.find('/') != std::string::npos;
        ports->setEditText(isPath ? QFile::decodeName(port.c_str()) : QString());
    }
    auto* length = controlAs<QLineEdit>(dialogId::packetLengthEdit);
    length->setMaxLength(static_cast<int>(packetLengthLength));
    length->setText(QString::fromStdString(packetLength));

    connect(controlAs<QPushButton>(dialogId::setupOk), &QPushButton::clicked, this,
            &SetupDialog::store);
    connect(controlAs<QPushButton>(dialogId::setupCancel), &QPushButton::clicked, this,
            &QDialog::reject);
    control(dialogId::setupOk)->setFocus();
}

std::optional<std::string> SetupDialog::chosenPort() {
    const auto* ports = controlAs<QComboBox>(dialogId::portCombo);
    std::vector<PortEntry> entries;
    for (int entry = 0; entry < ports->count(); ++entry) {
        entries.push_back({QFile::encodeName(ports->itemText(entry)).toStdString(),
                           QFile::encodeName(valueOf(*ports, entry)).toStdString()});
    }
    const std::string text = QFile::encodeName(ports->currentText()).toStdString();
    std::optional<std::size_t> selected;
    if (ports->currentIndex() >= 0) {
        selected = static_cast<std::size_t>(ports->currentIndex());
    }
    std::optional<std::string> port =
        portSettingFor({text, selected}, entries, settings_.Port, TypedPort::DevicePath, qtReading);
    if (!port) {
        refuse(dialogId::portCombo, QString::fromStdString(portRefusal(TypedPort::DevicePath)));
    }
    return port;
}

std::optional<unsigned> SetupDialog::chosenPacketLength() {
    const QString text = controlAs<QLineEdit>(dialogId::packetLengthEdit)->text();
    const std::optional<unsigned> length = packetLengthFor(text.toStdString(), qtReading);
    if (!length) {
        refuse(dialogId::packetLengthEdit, QString::fromStdString(packetLengthRefusal()));
    }
    return length;
}

void SetupDialog::refuse(int controlId, const QString& why) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Setup"), why, QMessageBox::Ok, this);
    box.exec();
    control(controlId)->setFocus();
}

void SetupDialog::store() {
    const std::optional<std::string> port = chosenPort();
    if (!port) {
        return;
    }
    const std::optional<unsigned> length = chosenPacketLength();
    if (!length) {
        return;
    }
    // Both in one write; the port in use changes only once it is saved, and a write that
    // fails keeps the dialog open with the reason, so that nothing looks saved that is not.
    const std::string packetLength = std::to_string(*length);
    const ini::WriteStatus written =
        settings_.writeValues({{"Port", *port}, {"PacketLength", packetLength}});
    if (!written) {
        QMessageBox box(
            QMessageBox::Critical, QStringLiteral("Setup"),
            QString::fromUtf8(setupNotSavedText(settings_.settingsPath, written.reason)),
            QMessageBox::Ok, this);
        box.exec();
        return;
    }
    settings_.Port = *port;
    accept();
}

}  // namespace vx20::ui
