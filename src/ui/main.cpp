// vx20-gui [FILE]: the desktop program. With FILE it uploads that file at once and ends
// when the upload's dialog closes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>

#include "link/posix/posix_priorities.h"
#include "link/posix/posix_serial_link.h"
#include "ui/icons.h"
#include "ui/shell.h"

namespace {
constexpr int idlePumpSliceMs = 20;  // the dialogs stay alive during long reads
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The main dialog is hidden during a download: that must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    vx20::ui::loadIconResources();
    QApplication::setWindowIcon(QIcon(vx20::ui::icon::dish));

    vx20::PosixSerialLink link;
    vx20::PosixPriorities priorities;
    vx20::ui::Shell shell(
        link, priorities, QFile::encodeName(QDir::currentPath()).toStdString(),
        [&link](vx20::MessagePump* pump) { link.setIdlePump(pump, idlePumpSliceMs); });
    if (const std::optional<int> finished = shell.start(QApplication::arguments())) {
        return *finished;
    }
    return QApplication::exec();
}
