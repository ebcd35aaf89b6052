#include "ui/setup_dialog.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "ui/dialog_tables.h"
#include "ui/serial_devices.h"

namespace vx20::ui {
namespace {

constexpr int comPortCount = 12;               // COM1 .. COM12
constexpr std::size_t packetLengthLength = 4;  // a 12-bit length has at most 4 digits
constexpr std::size_t portNameLength = 5;      // "COM12"; device paths are kept whole
constexpr const char* packetLengthMissing = "Err";  // what PacketLength reads as when unset

// The list entry that names `port`: "COM" and 1..12 in any letter case, or a device
// path exactly; -1 when none does.
int entryForPort(const std::string& port, const QComboBox& list) {
    const QString name = QFile::decodeName(port.c_str());
    if (name.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
        bool isNumber = false;
        const int number = name.mid(3).toInt(&isNumber);
        if (isNumber && number >= 1 && number <= comPortCount) {
            return number - 1;
        }
        return -1;
    }
    return port.find('/') == std::string::npos ? -1 : list.findText(name, Qt::MatchExactly);
}

}  // namespace

SetupDialog::SetupDialog(Settings& settings) : SetupDialog(settings, findSerialDevices()) {}

SetupDialog::SetupDialog(Settings& settings, const std::vector<std::string>& devices)
    : ResourceDialog(setupDialogTable), settings_(settings) {
    auto* ports = controlAs<QComboBox>(dialogId::portCombo);
    for (int number = 1; number <= comPortCount; ++number) {
        ports->addItem(QStringLiteral("COM%1").arg(number));
    }
    for (const std::string& device : devices) {
        ports->addItem(QFile::decodeName(device.c_str()));
    }

    const std::string packetLength =
        settings_.readText("PacketLength", packetLengthMissing, packetLengthLength);
    // A port changed in the file since the start takes effect now, even on Cancel.
    std::string port = settings_.readText("Port", "COM1", std::string::npos);
    if (port.find('/') == std::string::npos && port.size() > portNameLength) {
        port.resize(portNameLength);
    }
    settings_.Port = port;

    const int entry = entryForPort(port, *ports);
    ports->setCurrentIndex(entry);
    if (entry < 0) {
        ports->setEditText(QString());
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

void SetupDialog::store() {
    const auto* ports = controlAs<QComboBox>(dialogId::portCombo);
    if (ports->currentIndex() >= 0) {
        settings_.Port = QFile::encodeName(ports->itemText(ports->currentIndex())).toStdString();
    }
    const QString length = controlAs<QLineEdit>(dialogId::packetLengthEdit)->text();
    settings_.writeText("Port", settings_.Port);
    settings_.writeText("PacketLength", length.toStdString());
    accept();
}

}  // namespace vx20::ui
